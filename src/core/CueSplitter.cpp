#include "CueSplitter.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace quenlith {

namespace {

// How good a cut after a word is; lower is better.
enum Tier { kSentenceEnd = 0, kClauseMark = 1, kWordBoundary = 2 };
// Added to a cut's distance from the even share (in shares): a sentence end
// half a share away from the even point still beats a clause mark on it, and a
// clause mark a quarter away still beats a plain word boundary.
constexpr double kTierPenalty[] = {0.0, 0.5, 0.8};
constexpr double kShortPiecePenalty = 1.0;

const QString kClosers = QStringLiteral("\"'\u201D\u2019\u00BB)]");

Tier tierAfter(const QString &word, const QString &next)
{
    static const QRegularExpression sentenceEnd(QStringLiteral("[.!?\u2026][%1]*$").arg(QRegularExpression::escape(kClosers)));
    static const QRegularExpression clauseMark(QStringLiteral("[,;:\u2014\u2013][%1]*$").arg(QRegularExpression::escape(kClosers)));
    static const QStringList dashes{QStringLiteral("-"), QStringLiteral("\u2013"), QStringLiteral("\u2014")};
    if (sentenceEnd.match(word).hasMatch())
        return kSentenceEnd;
    if (clauseMark.match(word).hasMatch() || dashes.contains(next))
        return kClauseMark;
    return kWordBoundary;
}

} // namespace

struct CueSplitter::Word {
    QString text;
    bool spaceBefore = true; // false for the later slices of a word too long for a line
    int chars = 0;
    int offset = 0;          // characters before it in its block's text
    int tier = kWordBoundary; // of a cut after it
    std::optional<qint64> startMs; // when it was said, when known
};

struct CueSplitter::Block {
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString voice;
    QList<Word> words;
    int chars = 0;

    void append(const QString &text, int lineChars, const QList<qint64> &wordStartsMs = {})
    {
        const QStringList parts = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const bool timed = wordStartsMs.size() == parts.size();
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const Tier tier = tierAfter(parts[i], i + 1 < parts.size() ? parts[i + 1] : QString());
            // A word longer than a line (a web address) is cut into line-long slices.
            const QList<uint> codePoints = parts[i].toUcs4();
            for (qsizetype at = 0; at < codePoints.size(); at += lineChars) {
                const QList<uint> slice = codePoints.mid(at, lineChars);
                Word word;
                word.text = QString::fromUcs4(reinterpret_cast<const char32_t *>(slice.constData()), slice.size());
                word.spaceBefore = at == 0;
                word.chars = int(slice.size());
                word.offset = chars + (words.isEmpty() || !word.spaceBefore ? 0 : 1);
                word.tier = at + lineChars >= codePoints.size() ? tier : kWordBoundary;
                if (timed && at == 0)
                    word.startMs = wordStartsMs[i];
                chars = word.offset + word.chars;
                words.append(word);
            }
        }
    }

    // Where the time runs at a character offset: shared in proportion to the characters.
    qint64 timeAt(int offset) const
    {
        if (chars <= 0)
            return startMs;
        return startMs + std::llround(double(endMs - startMs) * double(offset) / double(chars));
    }
    int charsOf(int from, int to) const { return words[to - 1].offset + words[to - 1].chars - words[from].offset; }
    // Where a cut before word `at` falls: when the word was said, else by its characters.
    qint64 cutAt(int at) const
    {
        if (const std::optional<qint64> said = words[at].startMs)
            return std::clamp(*said, startMs, endMs);
        return timeAt(words[at].offset);
    }
    qint64 startOf(int from) const { return from == 0 ? startMs : cutAt(from); }
    qint64 endOf(int to) const { return to == words.size() ? endMs : cutAt(to); }
};

// A run of a block's words [from, to) and its share of the block's time.
struct CueSplitter::Piece {
    int from = 0;
    int to = 0;
    qint64 startMs = 0;
    qint64 endMs = 0;
    qint64 length() const { return endMs - startMs; }
};

int CueSplitter::characterCount(const QString &text)
{
    int count = 0;
    for (const QChar c : text)
        if (!c.isLowSurrogate())
            ++count;
    return count;
}

qint64 CueSplitter::neededMs(int characters) const
{
    const auto reading = qint64(std::ceil(double(characters) * 1000.0 / _limits.maxCharsPerSecond));
    return std::max(_limits.minMs, reading);
}

QStringList CueSplitter::wrapWords(const QList<Word> &words, int from, int to) const
{
    auto line = [&words](int a, int b) {
        QString text;
        for (int i = a; i < b; ++i) {
            if (i > a && words[i].spaceBefore)
                text += QLatin1Char(' ');
            text += words[i].text;
        }
        return text;
    };
    auto width = [&words](int a, int b) { return words[b - 1].offset + words[b - 1].chars - words[a].offset; };
    if (from >= to)
        return {};
    if (width(from, to) <= _limits.lineChars)
        return {line(from, to)};
    int best = -1;
    std::tuple<int, int, int> bestKey{std::numeric_limits<int>::max(), 0, 0};
    for (int k = from + 1; k < to; ++k) {
        const int first = width(from, k);
        const int second = width(k, to);
        if (first > _limits.lineChars || second > _limits.lineChars)
            continue;
        // As even as possible; then after a punctuation mark; then the shorter line on top.
        const std::tuple<int, int, int> key{std::abs(first - second), words[k - 1].tier == kWordBoundary ? 1 : 0,
                                            first > second ? 1 : 0};
        if (key < bestKey) {
            bestKey = key;
            best = k;
        }
    }
    if (best < 0)
        return {};
    return {line(from, best), line(best, to)};
}

QStringList CueSplitter::wrap(const QString &text) const
{
    Block block;
    block.append(text, _limits.lineChars);
    return wrapWords(block.words, 0, int(block.words.size()));
}

QList<CueSplitter::Block> CueSplitter::blocksOf(const QList<Cue> &input, std::optional<qint64> endMs) const
{
    QList<Cue> cues;
    for (const Cue &cue : input)
        if (!cue.text.trimmed().isEmpty())
            cues.append(cue);
    std::stable_sort(cues.begin(), cues.end(), [](const Cue &a, const Cue &b) { return a.startMs < b.startMs; });
    for (qsizetype i = 0; i < cues.size(); ++i) {
        Cue &cue = cues[i];
        if (i + 1 < cues.size())
            cue.endMs = std::min(cue.endMs, cues[i + 1].startMs); // overlapping segments
        cue.endMs = std::max(cue.endMs, cue.startMs);
    }

    // A cue that starts before the text in hand could be read joins it: two
    // time markers in one second share that text's time instead of one of them
    // getting none, and lines the engine cut close together read at one pace.
    QList<Block> blocks;
    for (qsizetype i = 0; i < cues.size(); ++i) {
        if (!blocks.isEmpty() && cues[i].voice == blocks.last().voice &&
            cues[i].startMs - blocks.last().startMs < neededMs(blocks.last().chars)) {
            Block &block = blocks.last();
            block.words.last().tier = std::min(block.words.last().tier, int(kClauseMark));
            block.append(cues[i].text, _limits.lineChars, cues[i].wordStartsMs);
            block.endMs = std::max(block.endMs, cues[i].endMs);
            continue;
        }
        Block block;
        block.startMs = cues[i].startMs;
        block.endMs = cues[i].endMs;
        block.voice = cues[i].voice;
        block.append(cues[i].text, _limits.lineChars, cues[i].wordStartsMs);
        blocks.append(block);
    }
    // A text with too little time gets more where nothing follows at once,
    // but never beyond the end of the recording.
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        Block &block = blocks[i];
        qint64 end = block.startMs + neededMs(block.chars);
        if (i + 1 < blocks.size())
            end = std::min(end, blocks[i + 1].startMs);
        block.endMs = std::max(block.endMs, end);
        if (endMs && block.startMs < *endMs)
            block.endMs = std::min(block.endMs, *endMs);
    }
    return blocks;
}

int CueSplitter::sharesOfTime(int characters, qint64 ms) const
{
    // A few words after a long pause stay one cue that ends early: cut into
    // single words spread over the silence, nobody could read them.
    const int shortestCue = _limits.lineChars / 2;
    const auto byTime = int(std::ceil(double(ms) / double(_limits.maxMs)));
    return std::max(1, std::min(byTime, characters / shortestCue));
}

QList<CueSplitter::Piece> CueSplitter::piecesOf(const Block &block) const
{
    const int count = int(block.words.size());
    auto fits = [&](int from, int to) {
        if (wrapWords(block.words, from, to).isEmpty())
            return false;
        return sharesOfTime(block.charsOf(from, to), block.endOf(to) - block.startOf(from)) == 1;
    };
    // About what one cue holds once its two lines are balanced.
    const double capacity = double(kLines * _limits.lineChars - 6);

    QList<Piece> pieces;
    int from = 0;
    while (from < count) {
        if (fits(from, count)) {
            pieces.append({from, count, block.startOf(from), block.endOf(count)});
            break;
        }
        int longest = from + 1;
        while (longest + 1 < count && fits(from, longest + 1))
            ++longest;
        const int restChars = block.charsOf(from, count);
        const qint64 restMs = block.endOf(count) - block.startOf(from);
        const int shares = std::max({2, int(std::ceil(restChars / capacity)), sharesOfTime(restChars, restMs)});
        const double even = double(restChars) / shares;
        int cut = longest;
        double bestScore = std::numeric_limits<double>::max();
        for (int to = from + 1; to <= longest; ++to) {
            double score = std::abs(block.charsOf(from, to) - even) / even + kTierPenalty[block.words[to - 1].tier];
            if (block.endOf(to) - block.startOf(from) < _limits.minMs)
                score += kShortPiecePenalty;
            if (block.endOf(count) - block.startOf(to) < _limits.minMs)
                score += kShortPiecePenalty;
            if (score < bestScore) {
                bestScore = score;
                cut = to;
            }
        }
        pieces.append({from, cut, block.startOf(from), block.endOf(cut)});
        from = cut;
    }
    return pieces;
}

void CueSplitter::mergeShortPieces(const Block &block, QList<Piece> &pieces) const
{
    for (bool merged = true; merged;) {
        merged = false;
        for (qsizetype i = 0; i < pieces.size() && !merged; ++i) {
            if (pieces[i].length() >= _limits.minMs)
                continue;
            qsizetype partner = -1;
            int partnerChars = std::numeric_limits<int>::max();
            for (const qsizetype j : {i - 1, i + 1}) {
                if (j < 0 || j >= pieces.size())
                    continue;
                const Piece joined{std::min(pieces[i].from, pieces[j].from), std::max(pieces[i].to, pieces[j].to),
                                   std::min(pieces[i].startMs, pieces[j].startMs), std::max(pieces[i].endMs, pieces[j].endMs)};
                const int chars = block.charsOf(joined.from, joined.to);
                if (joined.length() <= _limits.maxMs && chars < partnerChars &&
                    !wrapWords(block.words, joined.from, joined.to).isEmpty()) {
                    partner = j;
                    partnerChars = chars;
                }
            }
            if (partner < 0)
                continue;
            const qsizetype first = std::min(i, partner);
            pieces[first] = Piece{pieces[first].from, pieces[first + 1].to, pieces[first].startMs, pieces[first + 1].endMs};
            pieces.removeAt(first + 1);
            merged = true;
        }
    }
}

void CueSplitter::settleTimes(QList<Cue> &cues, std::optional<qint64> endMs) const
{
    for (qsizetype i = 0; i < cues.size(); ++i) {
        Cue &cue = cues[i];
        const bool last = i + 1 == cues.size();
        const qint64 next = last ? std::numeric_limits<qint64>::max() : cues[i + 1].startMs;
        const qint64 needed = std::min(neededMs(characterCount(cue.text) - int(cue.text.count(QLatin1Char('\n')))),
                                       _limits.maxMs);
        if (cue.endMs - cue.startMs > _limits.maxMs)
            cue.endMs = cue.startMs + _limits.maxMs;
        if (cue.endMs - cue.startMs < needed)
            cue.endMs = std::max(cue.endMs, std::min(cue.startMs + needed, next));
        cue.endMs = std::min(cue.endMs, next);
        if (endMs && cue.startMs < *endMs)
            cue.endMs = std::min(cue.endMs, *endMs);
    }
    // Only a flood of text in a few milliseconds can leave a cue without length:
    // it gets one, and what follows moves after it; what that would push past
    // the end of the recording joins the last cue that still fits, so no
    // word is lost and none is shown after the recording.
    QList<Cue> settled;
    for (Cue cue : cues) {
        // Said within the recording; a line whose own marker lies at or past
        // its end is left where it says.
        const bool spoken = !endMs || cue.startMs < *endMs;
        if (!settled.isEmpty() && cue.startMs < settled.last().endMs)
            cue.startMs = settled.last().endMs;
        if (endMs && spoken && cue.startMs >= *endMs && !settled.isEmpty()) {
            settled.last().text += QLatin1Char('\n') + cue.text;
            continue;
        }
        if (cue.endMs <= cue.startMs)
            cue.endMs = cue.startMs + 1;
        if (endMs && spoken)
            cue.endMs = std::max(cue.startMs + 1, std::min(cue.endMs, *endMs));
        settled.append(cue);
    }
    cues = settled;
}

QList<CueSplitter::Cue> CueSplitter::split(const QList<Cue> &cues, std::optional<qint64> endMs) const
{
    QList<Cue> result;
    for (const Block &block : blocksOf(cues, endMs)) {
        if (block.words.isEmpty())
            continue;
        QList<Piece> pieces = piecesOf(block);
        mergeShortPieces(block, pieces);
        // A text said before the end keeps its pieces before it, even those
        // the sharing of its time rounds onto the end itself.
        const qint64 latest = endMs && block.startMs < *endMs ? *endMs - 1 : std::numeric_limits<qint64>::max();
        for (const Piece &piece : pieces)
            result.append({std::min(piece.startMs, latest), piece.endMs,
                           wrapWords(block.words, piece.from, piece.to).join(QLatin1Char('\n')), block.voice, {}});
    }
    settleTimes(result, endMs);
    return result;
}

} // namespace quenlith
