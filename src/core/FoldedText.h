#pragma once

#include <QList>
#include <QString>

namespace quenlith {

// A text as find compares it: case folded and without accents ("É" and "é"
// become "e", Cyrillic "Ё" becomes "е"), with the way back to the text's own
// positions, so a match can be highlighted where it is. Made once per text;
// each search is then a plain scan of the folded form.
class FoldedText {
public:
    explicit FoldedText(const QString &text = QString());

    // The folded form of a query (or of any text).
    static QString fold(const QString &text);

    struct Match {
        qsizetype start = 0;  // in the original text
        qsizetype length = 0; // in the original text
        bool operator==(const Match &) const = default;
    };
    // Every match of `foldedQuery` (see fold) that does not overlap an earlier
    // one, in order; none for an empty query.
    QList<Match> find(const QString &foldedQuery) const;

    const QString &folded() const { return _folded; }

private:
    QString _folded;
    // For each character of the folded form: where the original character it
    // came from starts and ends.
    QList<qsizetype> _originStart;
    QList<qsizetype> _originEnd;
};

} // namespace quenlith
