#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quenlith {

// Turns subtitle cues into cues people can read: at most two balanced lines of
// `lineChars` characters, between `minMs` and `maxMs` on screen, and not much
// faster than `maxCharsPerSecond`. A cue that breaks a limit is cut into
// consecutive cues at sentence ends, else at clause marks, else between words;
// a piece starts when its first word was said where the cue knows its words'
// times, else the time span is shared in proportion to the characters (not
// bytes). A cue
// that starts before the text in hand could be read is joined to it first, so
// two time markers in the same second never make a cue of no length (cues
// of different voices are never joined: each piece keeps its voice). The
// result is ordered, never overlaps, and every cue ends after it starts.
class CueSplitter {
public:
    struct Cue {
        qint64 startMs = 0;
        qint64 endMs = 0;
        QString text; // the lines of a cue, joined by "\n"
        QString voice; // who speaks it; empty when nobody is named
        // When each word of `text` (split at blanks) starts; used only when
        // there is one for every word.
        QList<qint64> wordStartsMs;
    };
    struct Limits {
        int lineChars = 42;
        qint64 minMs = 1000;
        qint64 maxMs = 7000;
        double maxCharsPerSecond = 25.0;
    };
    static constexpr int kLines = 2;

    CueSplitter() = default;
    explicit CueSplitter(Limits limits) : _limits(limits) {}

    // `endMs`: where the recording ends, when known; no cue outlasts it,
    // however much text the last ones hold.
    QList<Cue> split(const QList<Cue> &cues, std::optional<qint64> endMs = std::nullopt) const;

    // `text` as at most two lines of at most `lineChars` characters, as even
    // as the words allow; empty when it does not fit.
    QStringList wrap(const QString &text) const;

    // Characters as people count them: code points, not UTF-16 units or bytes.
    static int characterCount(const QString &text);

private:
    struct Word;
    struct Block;
    struct Piece;
    QList<Block> blocksOf(const QList<Cue> &cues, std::optional<qint64> endMs) const;
    // How many cues a text needs to stay no longer on screen than `maxMs`,
    // as long as each keeps half a line of it.
    int sharesOfTime(int characters, qint64 ms) const;
    QList<Piece> piecesOf(const Block &block) const;
    void mergeShortPieces(const Block &block, QList<Piece> &pieces) const;
    void settleTimes(QList<Cue> &cues, std::optional<qint64> endMs) const;
    QStringList wrapWords(const QList<Word> &words, int from, int to) const;
    qint64 neededMs(int characters) const;

    Limits _limits;
};

} // namespace quenlith
