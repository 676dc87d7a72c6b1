#include "TranscriptFormat.h"

#include "DiagnosticLog.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace quenlith::TranscriptFormat {

namespace {

QString pad2(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Clamp where, should the limits cross, the upper one wins.
double clampUpperWins(double value, double lower, double upper)
{
    if (lower > upper)
        return upper;
    return std::clamp(value, lower, upper);
}

bool endsSentence(const QString &sentence)
{
    return sentence.endsWith(QLatin1Char('.')) || sentence.endsWith(QLatin1Char('!')) ||
           sentence.endsWith(QLatin1Char('?')) || sentence.endsWith(QChar(0x2026));
}

} // namespace

QString formatTimestamp(double seconds)
{
    const auto total = qint64(std::llround(seconds));
    return QStringLiteral("[%1:%2:%3]").arg(pad2(total / 3600), pad2((total % 3600) / 60), pad2(total % 60));
}

std::optional<double> timeValueSeconds(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return double(value.toLongLong()) * 10.0 / 1000.0;
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble() / 1000.0;
    default:
        return std::nullopt;
    }
}

std::optional<double> segmentStartSeconds(const QJsonObject &segment)
{
    for (const char *key : {"from_ts", "fromTs", "from"})
        if (segment.contains(QLatin1String(key)))
            return timeValueSeconds(segment.value(QLatin1String(key)).toVariant());
    return std::nullopt;
}

std::optional<double> segmentEndSeconds(const QJsonObject &segment)
{
    for (const char *key : {"to_ts", "toTs", "to", "end"})
        if (segment.contains(QLatin1String(key)))
            return timeValueSeconds(segment.value(QLatin1String(key)).toVariant());
    return std::nullopt;
}

QString segmentText(const QJsonObject &segment)
{
    if (segment.contains(QStringLiteral("text")))
        return segment.value(QStringLiteral("text")).toString();
    return segment.value(QStringLiteral("content")).toString();
}

QString cleanSegmentText(const QString &text)
{
    return sanitizeUtf8(text.trimmed());
}

QString sanitizeUtf8(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QByteArray bytes = text.toUtf8();
    QList<qsizetype> suspicious;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = std::uint8_t(bytes[i]);
        if (byte == 0x99 || byte == 0xA3 || byte == 0xC0 || byte == 0xC1 || byte >= 0xF5 ||
            (i == 0 && byte >= 0x80 && byte <= 0xBF))
            suspicious.append(i);
    }
    if (!suspicious.isEmpty()) {
        QStringList positions;
        for (qsizetype i = 0; i < std::min<qsizetype>(10, suspicious.size()); ++i)
            positions << QString::number(suspicious[i]);
        const qsizetype first = suspicious.first();
        logLine(QStringLiteral("⚠️ UTF-8 sanitization: Found %1 problematic byte(s)").arg(suspicious.size()));
        logLine(QStringLiteral("   Positions: %1%2").arg(positions.join(QStringLiteral(", ")),
                                                       suspicious.size() > 10 ? QStringLiteral("...") : QString()));
        logLine(QStringLiteral("   First byte: 0x%1, context: %2")
                    .arg(QString::number(std::uint8_t(bytes[first]), 16).toUpper(),
                         QString::fromLatin1(bytes.mid(std::max<qsizetype>(0, first - 5),
                                                       std::min<qsizetype>(first, 5) + 6)
                                                 .toHex(' '))));
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString result = decoder.decode(bytes);
    if (result != text)
        logLine(QStringLiteral("✅ UTF-8 sanitization: Removed invalid bytes, length changed from %1 to %2")
                    .arg(text.size())
                    .arg(result.size()));
    return result;
}

namespace {

// The engine's words of a segment, kept inside it and in order: a word
// never starts before the one before it, nor ends before it starts.
QList<WordTime> wordsOf(const QJsonObject &segment, double start, double end)
{
    QList<WordTime> words;
    double floor = start;
    for (const QJsonValue &value : segment.value(QStringLiteral("words")).toArray()) {
        const QJsonObject word = value.toObject();
        const QString text = cleanSegmentText(segmentText(word));
        if (text.isEmpty())
            continue;
        const double from = std::clamp(segmentStartSeconds(word).value_or(floor), floor, end);
        const double to = std::clamp(segmentEndSeconds(word).value_or(from), from, end);
        words.append({from, to, text});
        floor = from;
    }
    return words;
}

} // namespace

BodyWriter::Piece BodyWriter::add(const QJsonObject &segment, int index)
{
    Piece piece;
    const QString text = cleanSegmentText(segmentText(segment));
    if (text.isEmpty())
        return piece;
    piece.written = true;
    piece.start = segmentStartSeconds(segment).value_or(0.0);
    piece.paragraphBreak = index > 0 && piece.start - _paragraphReference > kParagraphGapSeconds;
    piece.line = formatTimestamp(piece.start) + QLatin1Char(' ') + text;
    piece.segment.start = piece.start;
    piece.segment.end = std::max(piece.start, segmentEndSeconds(segment).value_or(piece.start));
    piece.segment.text = text;
    piece.segment.words = wordsOf(segment, piece.segment.start, piece.segment.end);
    _paragraphReference = piece.start;
    return piece;
}

QString BodyWriter::render(const Piece &piece)
{
    if (!piece.written)
        return QString();
    return (piece.paragraphBreak ? QStringLiteral("\n") : QString()) + piece.line + QLatin1Char('\n');
}

QString formatSegments(const QJsonArray &segments)
{
    BodyWriter writer;
    QString body;
    for (int i = 0; i < segments.size(); ++i)
        body += BodyWriter::render(writer.add(segments[i].toObject(), i));
    return body;
}

namespace {

QString linesOf(const Segments &segments, const SpeakerNames *names)
{
    QString body;
    std::optional<double> previous;
    for (const Segment &segment : segments) {
        QString text = segment.text.trimmed();
        if (text.isEmpty())
            continue;
        if (names && segment.speaker)
            text.prepend(names->of(*segment.speaker) + QStringLiteral(": "));
        if (previous && segment.start - *previous > kParagraphGapSeconds)
            body += QLatin1Char('\n');
        body += formatTimestamp(segment.start) + QLatin1Char(' ') + text + QLatin1Char('\n');
        previous = segment.start;
    }
    return body;
}

} // namespace

QString bodyOf(const Segments &segments)
{
    return linesOf(segments, nullptr);
}

QString namedBodyOf(const Segments &segments, const SpeakerNames &names)
{
    return linesOf(segments, &names);
}

QString formatHeaderDate(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString formatTranscription(const QString &body, const QString &name, const QDateTime &now)
{
    return QStringLiteral("File Name:    ") + name + QLatin1Char('\n') + QStringLiteral("Timestamp:    ") +
           formatHeaderDate(now) + QStringLiteral("\n\n") + body;
}

QString formatTranscriptionDate(const QDateTime &date)
{
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate day = date.date();
    const QTime time = date.time();
    return QStringLiteral("%1 %2, %3 at %4:%5")
        .arg(QLatin1String(months[day.month() - 1]))
        .arg(day.day())
        .arg(day.year())
        .arg(pad2(time.hour()), pad2(time.minute()));
}

QStringList splitIntoSentences(const QString &text)
{
    QStringList sentences;
    QString buffer;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        buffer += c;
        if ((c == QLatin1Char('.') || c == QLatin1Char('!') || c == QLatin1Char('?')) && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (next == QLatin1Char(' ') || next == QLatin1Char('\n') || next == QChar(0x00AB) || next == QChar(0x00BB)) {
                sentences << buffer.trimmed();
                buffer.clear();
            }
        }
    }
    if (!buffer.isEmpty())
        sentences << buffer.trimmed();
    QStringList kept;
    for (const QString &sentence : sentences)
        if (sentence.size() >= 5)
            kept << sentence;
    return kept;
}

QString spreadSentences(const QString &text, double totalSeconds, double speechStart)
{
    if (text.trimmed().isEmpty())
        return QString();
    const double T = totalSeconds;
    const double O = speechStart;
    const double E = clampUpperWins(T - O - 1.0, 1.0, T);
    const QStringList sentences = splitIntoSentences(text);
    const auto G = std::count_if(sentences.begin(), sentences.end(), endsSentence);
    const double A = clampUpperWins(E - 0.3 * double(G), 0.1, E);
    const double perCharacter = A / double(text.size());
    const double M = clampUpperWins(T - 1.0, O, T);

    QString body;
    double t = O;
    double previous = O;
    for (int j = 0; j < sentences.size(); ++j) {
        const QString sentence = sentences[j].trimmed();
        if (sentence.isEmpty())
            continue;
        if (t > M)
            t = M;
        if (t - previous > kParagraphGapSeconds && j > 0)
            body += QLatin1Char('\n');
        body += formatTimestamp(t) + QLatin1Char(' ') + sentence + QLatin1Char('\n');
        double next = t + double(sentence.size()) * perCharacter + (endsSentence(sentence) ? 0.3 : 0.0);
        if (next > M)
            next = M;
        previous = t;
        t = next;
    }
    return body;
}

QString shiftTimeMarkers(const QString &text, double offsetSeconds)
{
    static const QRegularExpression marker(QStringLiteral("\\[(\\d{2}):(\\d{2}):(\\d{2})\\]"));
    QString result;
    qsizetype last = 0;
    auto it = marker.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const double t = match.captured(1).toDouble() * 3600 + match.captured(2).toDouble() * 60 +
                         match.captured(3).toDouble() + offsetSeconds;
        const auto hours = qint64(std::floor(t / 3600));
        const auto minutes = qint64(std::floor(std::fmod(t, 3600) / 60));
        const auto seconds = qint64(std::floor(std::fmod(t, 60)));
        result += text.mid(last, match.capturedStart() - last);
        result += QStringLiteral("[%1:%2:%3]").arg(pad2(hours), pad2(minutes), pad2(seconds));
        last = match.capturedEnd();
    }
    result += text.mid(last);
    return result;
}

} // namespace quenlith::TranscriptFormat
