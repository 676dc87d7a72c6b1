#include "RepetitionGuard.h"

#include "DiagnosticLog.h"
#include "TranscriptFormat.h"

namespace quenlith::RepetitionGuard {

namespace {

QString comparable(const QJsonValue &segment)
{
    return TranscriptFormat::segmentText(segment.toObject()).simplified();
}

} // namespace

Outcome dropLoops(const QJsonArray &segments)
{
    Outcome outcome;
    // The run of equal segments in hand: where its first copy is in the
    // output, and how many copies it has had.
    QString runText;
    qsizetype runStart = -1;
    int copies = 0;
    auto closeRun = [&] {
        if (copies < 3)
            return;
        // Everything after the first copy goes, empty segments between the copies too.
        const QJsonObject kept = outcome.segments[runStart].toObject();
        while (outcome.segments.size() > runStart + 1)
            outcome.segments.removeLast();
        outcome.loops.append({kept, copies - 1});
    };
    for (const QJsonValue &segment : segments) {
        const QString text = comparable(segment);
        if (!text.isEmpty() && text != runText) {
            closeRun();
            runText = text;
            runStart = outcome.segments.size();
            copies = 0;
        }
        if (!text.isEmpty())
            ++copies;
        outcome.segments.append(segment);
    }
    closeRun();
    return outcome;
}

QJsonObject withoutLoops(const QJsonObject &result)
{
    const Outcome outcome = dropLoops(result.value(QStringLiteral("segments")).toArray());
    if (outcome.loops.isEmpty())
        return result;
    for (const Loop &loop : outcome.loops) {
        const double start = TranscriptFormat::segmentStartSeconds(loop.kept).value_or(0.0);
        logLine(QStringLiteral("⚠️ Repetition loop at %1: removed %2 repeats of \"%3\", one copy kept")
                    .arg(TranscriptFormat::formatTimestamp(start))
                    .arg(loop.repeats)
                    .arg(TranscriptFormat::segmentText(loop.kept).trimmed().left(80)));
    }
    QString text;
    for (const QJsonValue &segment : outcome.segments)
        text += TranscriptFormat::segmentText(segment.toObject());
    QJsonObject cleaned = result;
    cleaned.insert(QStringLiteral("segments"), outcome.segments);
    cleaned.insert(QStringLiteral("text"), text);
    return cleaned;
}

} // namespace quenlith::RepetitionGuard
