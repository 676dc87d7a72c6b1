#include "FoldedText.h"

#include <algorithm>

namespace quenlith {

namespace {

// Appends the folded form of one character (or of a surrogate pair).
void appendFolded(QString &into, QStringView character)
{
    const char16_t first = character.front().unicode();
    if (first < 0x80) { // most of a transcript: no accent, plain lower case
        into += QChar(first >= u'A' && first <= u'Z' ? first + (u'a' - u'A') : first);
        return;
    }
    const QString decomposed = character.toString().normalized(QString::NormalizationForm_KD);
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ||
            category == QChar::Mark_SpacingCombining)
            continue; // the accent
        into += QString(c).toCaseFolded();
    }
}

} // namespace

FoldedText::FoldedText(const QString &text)
{
    _folded.reserve(text.size());
    _originStart.reserve(text.size());
    _originEnd.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const qsizetype before = _folded.size();
        appendFolded(_folded, QStringView(text).mid(i, width));
        for (qsizetype k = before; k < _folded.size(); ++k) {
            _originStart.append(i);
            _originEnd.append(i + width);
        }
        i += width;
    }
}

QString FoldedText::fold(const QString &text)
{
    // Without the way back: this folds whole transcripts for the library's index.
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return text.toLower();
    QString folded;
    folded.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        appendFolded(folded, QStringView(text).mid(i, width));
        i += width;
    }
    return folded;
}

QList<FoldedText::Match> FoldedText::find(const QString &foldedQuery) const
{
    QList<Match> matches;
    if (foldedQuery.isEmpty())
        return matches;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = _folded.indexOf(foldedQuery, from);
        if (at < 0)
            break;
        // From the original character of the first folded one to the end of
        // the original character of the last.
        const qsizetype start = _originStart.at(at);
        const qsizetype end = _originEnd.at(at + foldedQuery.size() - 1);
        matches.append({start, end - start});
        from = at + foldedQuery.size();
    }
    return matches;
}

} // namespace quenlith
