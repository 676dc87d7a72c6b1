#include "TranscriptParts.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace quenlith::TranscriptParts {

namespace {

// A piece that is never cut further by the packing: a line, or a sentence,
// word or stretch of a line that did not fit a part on its own.
struct Piece {
    QString text;
    QString separator; // what stood before it
    int cost = 0;      // of the separator and the text
};

const QRegularExpression &timeMarker()
{
    // Hours get more digits from 100 on.
    static const QRegularExpression marker(QStringLiteral("\\[\\d{2,}:\\d{2}:\\d{2}\\]"));
    return marker;
}

// The white space after a sentence end, closing quotes and brackets allowed.
const QRegularExpression &sentenceEnd()
{
    static const QRegularExpression end(
        QStringLiteral("(?<=[.!?\u2026])\\s+|(?<=[.!?\u2026][\"'\u00BB\u201D\u2019)])\\s+"));
    return end;
}

const QRegularExpression &blanks()
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return space;
}

// `text` cut at every match of `boundary`; the matched white space becomes the
// next piece's separator.
QList<Piece> cutAt(const QString &text, const QString &separator, const QRegularExpression &boundary)
{
    QList<Piece> pieces;
    QString before = separator;
    qsizetype start = 0;
    for (auto matches = boundary.globalMatch(text); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedStart() == 0 || match.capturedEnd() == text.size())
            continue; // leading or trailing white space stays with its neighbour
        pieces.append({text.mid(start, match.capturedStart() - start), before});
        before = match.captured();
        start = match.capturedEnd();
    }
    pieces.append({text.mid(start), before});
    return pieces;
}

enum class Level { sentences, words, characters };

// Appends `piece` to `out`, cut as finely as needed for every piece to fit.
void appendFitting(QList<Piece> &out, Piece piece, int capacity, const Cost &cost, Level level)
{
    piece.cost = cost(piece.separator + piece.text);
    if (piece.cost <= capacity || piece.text.size() <= 1) {
        out.append(piece);
        return;
    }
    QList<Piece> smaller;
    Level next = Level::characters;
    if (level == Level::sentences) {
        smaller = cutAt(piece.text, piece.separator, sentenceEnd());
        next = Level::words;
    } else if (level == Level::words) {
        smaller = cutAt(piece.text, piece.separator, blanks());
    } else {
        // A run without blanks longer than a part: cut where the text is long enough.
        const qsizetype half = piece.text.size() / 2;
        smaller = {{piece.text.left(half), piece.separator}, {piece.text.mid(half), QString()}};
    }
    if (smaller.size() == 1 && level != Level::characters) {
        appendFitting(out, piece, capacity, cost, next);
        return;
    }
    for (Piece &part : smaller)
        appendFitting(out, std::move(part), capacity, cost, next);
}

// The body's non-blank lines as pieces, each separated from the one before by
// the exact line breaks and blank lines between them.
QList<Piece> piecesOf(const QString &body, int capacity, const Cost &cost)
{
    QList<Piece> pieces;
    QString separator;
    bool started = false;
    for (const QString &line : body.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty()) {
            if (started)
                separator += line + QLatin1Char('\n');
            continue;
        }
        appendFitting(pieces, {line, started ? separator : QString()}, capacity, cost, Level::sentences);
        separator = QStringLiteral("\n");
        started = true;
    }
    return pieces;
}

QString lastMarkerIn(const QString &text)
{
    QString last;
    for (auto matches = timeMarker().globalMatch(text); matches.hasNext();)
        last = matches.next().captured();
    return last;
}

} // namespace

QString withoutHeader(const QString &transcript)
{
    static const QStringList headers{QStringLiteral("File Name:"), QStringLiteral("Timestamp:"),
                                     QStringLiteral("Файл:"), QStringLiteral("Часопоминка:")};
    const QStringList lines = transcript.split(QLatin1Char('\n'));
    qsizetype first = 0;
    for (; first < lines.size(); ++first) {
        const QString line = lines[first].trimmed();
        const bool header = std::any_of(headers.begin(), headers.end(),
                                        [&line](const QString &start) { return line.startsWith(start); });
        if (!header && !line.isEmpty())
            break;
    }
    return lines.mid(first).join(QLatin1Char('\n'));
}

QList<TranscriptPart> split(const QString &body, int capacity, const Cost &cost)
{
    const QList<Piece> pieces = piecesOf(body, capacity, cost);
    qint64 total = 0;
    for (const Piece &piece : pieces)
        total += piece.cost;
    if (pieces.isEmpty())
        return {};
    // Parts of about equal size cover the recording evenly.
    const qint64 count = std::max<qint64>(1, (total + capacity - 1) / std::max(capacity, 1));
    const double target = double(total) / double(count);

    QList<TranscriptPart> parts;
    TranscriptPart current;
    int currentCost = 0;
    QString marker; // the last one seen
    for (const Piece &piece : pieces) {
        const bool full = currentCost + piece.cost > capacity || currentCost + piece.cost / 2.0 > target;
        if (currentCost > 0 && full) {
            current.endMarker = marker.isEmpty() ? current.startMarker : marker;
            parts.append(current);
            current = {};
            currentCost = 0;
        }
        const QString last = lastMarkerIn(piece.text);
        if (currentCost == 0 && current.text.isEmpty()) {
            const QRegularExpressionMatch own = timeMarker().match(piece.text);
            current.startMarker = own.hasMatch() ? own.captured() : marker;
            current.separator = piece.separator;
            current.text = piece.text;
        } else {
            current.text += piece.separator + piece.text;
        }
        currentCost += piece.cost;
        if (!last.isEmpty())
            marker = last;
    }
    current.endMarker = marker.isEmpty() ? current.startMarker : marker;
    parts.append(current);
    return parts;
}

} // namespace quenlith::TranscriptParts
