#include "SubRip.h"

#include "CueSplitter.h"
#include "DiagnosticLog.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace quenlith::SubRip {

namespace {

const QRegularExpression &markerAnywhere()
{
    static const QRegularExpression marker(QStringLiteral("\\[\\d{2}:\\d{2}:\\d{2}\\]"));
    return marker;
}

QString cue(int number, double start, double end, const QString &text)
{
    return QString::number(number) + QLatin1Char('\n') + formatTime(start) + QStringLiteral(" --> ") +
           formatTime(end) + QLatin1Char('\n') + cueText(text) + QStringLiteral("\n\n");
}

// Cues as given, or cut into readable ones.
QList<Cue> laidOut(const QList<Cue> &cues, CueLayout layout, std::optional<double> recordingLength)
{
    if (layout == CueLayout::onePerLine) {
        QList<Cue> bounded = cues;
        for (Cue &item : bounded) {
            if (recordingLength && item.start < *recordingLength)
                item.end = std::min(item.end, *recordingLength);
        }
        return bounded;
    }
    QList<CueSplitter::Cue> input;
    for (const Cue &item : cues) {
        QList<qint64> wordStartsMs;
        for (const double start : item.wordStarts)
            wordStartsMs.append(std::llround(start * 1000.0));
        input.append({std::llround(item.start * 1000.0), std::llround(item.end * 1000.0), item.text, item.voice,
                      wordStartsMs});
    }
    std::optional<qint64> endMs;
    if (recordingLength)
        endMs = std::llround(*recordingLength * 1000.0);
    QList<Cue> readable;
    for (const CueSplitter::Cue &piece : CueSplitter().split(input, endMs))
        readable.append({double(piece.startMs) / 1000.0, double(piece.endMs) / 1000.0, piece.text, piece.voice, {}});
    return readable;
}

} // namespace

QString cueText(const QString &text)
{
    // A blank line would end the cue in both formats: lines are kept, blank ones not.
    static const QRegularExpression blankLines(QStringLiteral("\n\\s*\n"));
    QString written = text.contains(QLatin1Char('\n')) ? QString(text).replace(blankLines, QStringLiteral("\n")) : text;
    if (written.contains(QStringLiteral("-->")))
        written.replace(QStringLiteral("-->"), kBrokenArrow);
    return written;
}

QString formatTime(double seconds)
{
    const qint64 ms = std::llround(seconds * 1000.0);
    auto pad = [](qint64 value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); };
    return pad(ms / 3600000, 2) + QLatin1Char(':') + pad((ms % 3600000) / 60000, 2) + QLatin1Char(':') +
           pad((ms % 60000) / 1000, 2) + QLatin1Char(',') + pad(ms % 1000, 3);
}

QList<Cue> cuesOf(const Segments &segments, CueLayout layout, std::optional<double> recordingLength,
                  const SpeakerNames *names)
{
    QList<Cue> cues;
    for (const Segment &segment : segments) {
        const QString text = segment.text.trimmed();
        if (text.isEmpty())
            continue;
        QList<double> wordStarts;
        for (const WordTime &word : segment.words)
            wordStarts.append(word.start);
        cues.append({segment.start, segment.end, text, names ? names->of(segment.speaker) : QString(), wordStarts});
    }
    return laidOut(cues, layout, recordingLength);
}

QString document(const QList<Cue> &cues)
{
    QString text;
    int number = 1;
    QString previousVoice;
    for (const Cue &item : cues) {
        // The name before the words where another speaker takes over.
        const bool named = !item.voice.isEmpty() && item.voice != previousVoice;
        text += cue(number++, item.start, item.end, named ? item.voice + QStringLiteral(": ") + item.text : item.text);
        previousVoice = item.voice;
    }
    return text;
}

QString fromSegments(const Segments &segments, CueLayout layout, std::optional<double> recordingLength,
                     const SpeakerNames *names)
{
    return document(cuesOf(segments, layout, recordingLength, names));
}

QList<MarkedLine> markedLines(const QString &text)
{
    static const QRegularExpression cuePattern(
        QStringLiteral("\\[(\\d{2}):(\\d{2}):(\\d{2})\\]\\s*(.*?)(?=\\s*\\[\\d{2}:\\d{2}:\\d{2}\\]|$)"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    struct Match {
        double start;
        QString text;
        QString marker;
    };
    QList<Match> matches;
    auto it = cuePattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        matches.append({m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble(),
                        m.captured(4).trimmed().replace(whiteSpace, QStringLiteral(" ")), m.captured(0).left(10)});
    }
    QList<MarkedLine> lines;
    for (int k = 0; k < matches.size(); ++k) {
        if (matches[k].text.isEmpty()) {
            logLine(QStringLiteral("   ⚠️ Skipping empty segment at %1").arg(matches[k].marker));
            continue;
        }
        const double end = k + 1 < matches.size() ? matches[k + 1].start : matches[k].start + 3.0;
        lines.append({matches[k].start, end, matches[k].text});
    }
    return lines;
}

QString fromText(const QString &text, CueLayout layout, std::optional<double> recordingLength)
{
    if (!text.contains(markerAnywhere())) {
        logLine(QStringLiteral("   ⚠️ WARNING: No timestamps found in text!"));
        logLine(QStringLiteral("   Text starts with: %1").arg(text.left(200)));
        return QString();
    }
    QList<Cue> cues;
    for (const MarkedLine &line : markedLines(text))
        cues.append({line.start, line.end, line.text, QString(), {}});
    return document(laidOut(cues, layout, recordingLength));
}

QString withoutHeader(const QString &stored)
{
    const QStringList lines = stored.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(markerAnywhere()))
            return i == 0 ? stored : lines.mid(i).join(QLatin1Char('\n'));
    }
    return stored;
}

QString cleanText(const QString &stored)
{
    QString text = stored;
    if (!text.isEmpty()) {
        const QStringList lines = text.split(QLatin1Char('\n'));
        int start = 0;
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].contains(markerAnywhere()) || (!lines[i].trimmed().isEmpty() && i >= 3)) {
                start = i;
                break;
            }
        }
        if (start > 0)
            text = lines.mid(start).join(QLatin1Char('\n'));
    }
    static const QRegularExpression markerAndSpace(QStringLiteral("\\[\\d{2}:\\d{2}:\\d{2}\\]\\s*"));
    static const QRegularExpression blankRuns(QStringLiteral("\\n\\s*\\n+"));
    text.remove(markerAndSpace);
    text.replace(blankRuns, QStringLiteral("\n\n"));
    return text.trimmed();
}

} // namespace quenlith::SubRip
