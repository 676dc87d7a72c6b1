#include "SpeakerLabelling.h"

#include "SpeakerModels.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "core/SegmentRecord.h"
#include "core/TranscriptFormat.h"
#include "core/SubRip.h"
#include "engine/ChannelLevels.h"
#include "engine/EngineError.h"
#include "engine/SpeakerWorker.h"
#include "platform/FfmpegRunner.h"
#include "platform/Platform.h"
#include "services/records/Records.h"
#include "services/records/SpeakerRecords.h"
#include "services/records/TranscriptRecords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace quenlith {

namespace {

// The parts of a recording: kPartSeconds each, a short tail taken into the last.
QList<std::pair<double, double>> partsOf(double duration, double partSeconds)
{
    QList<std::pair<double, double>> parts;
    const double tail = std::min(SpeakerLabelling::kShortestTail, partSeconds / 4.0);
    for (double start = 0.0; start < duration; start += partSeconds) {
        const double end = std::min(duration, start + partSeconds);
        if (!parts.isEmpty() && end - start < tail)
            parts.last().second = end;
        else
            parts.append({start, end});
    }
    return parts;
}

// FFmpeg's arguments for a part as 16 kHz mono WAV. (Made outside the
// coroutine: GCC 12 destroys a braced list's elements twice in one.)
QStringList partArguments(const QString &path, double start, double end, const QString &wav)
{
    return {QStringLiteral("-y"),     QStringLiteral("-ss"),  QString::number(start, 'f', 3),
            QStringLiteral("-t"),     QString::number(end - start, 'f', 3), QStringLiteral("-i"),
            path,                     QStringLiteral("-vn"),  QStringLiteral("-ar"),
            QStringLiteral("16000"),  QStringLiteral("-ac"),  QStringLiteral("1"),
            QStringLiteral("-c:a"),   QStringLiteral("pcm_s16le"), wav};
}

SpeakerWorker::Models installedModels()
{
    return {SpeakerModels::segmentationPath(), SpeakerModels::embeddingPath()};
}

// Speakers numbered in the order they first speak in the whole transcript.
Segments numberedInOrder(Segments segments, int &speakers)
{
    QHash<int, int> order;
    for (Segment &segment : segments) {
        if (!segment.speaker)
            continue;
        const auto found = order.constFind(*segment.speaker);
        const int number = found != order.cend() ? *found : int(order.size());
        order.insert(*segment.speaker, number);
        segment.speaker = number;
    }
    speakers = int(order.size());
    return segments;
}

} // namespace

SpeakerLabelling::SpeakerLabelling(Parts parts, QObject *parent) : QObject(parent), _parts(std::move(parts)) {}

SpeakerLabelling::~SpeakerLabelling() = default;

void SpeakerLabelling::interrupt()
{
    if (_worker)
        _worker->cancel();
}

QCoro::Task<SpeakerLabelling::Outcome> SpeakerLabelling::label(QString path, double duration, SpeakerChoice choice)
{
    QPointer<SpeakerLabelling> self(this);
    Outcome outcome;
    const std::optional<QString> stored = _parts.records.transcripts().get(path);
    if (!stored || choice.mode == SpeakerChoice::Mode::Off)
        co_return outcome;
    const Segments segments = _parts.records.transcripts().segments(path).value_or(
        SegmentRecord::alignedTo({}, *stored));
    if (segments.isEmpty())
        co_return outcome; // text without time markers: nothing to lay turns over
    if (duration <= 0.0) // a length that could not be measured: the speech's own
        duration = segments.last().end;
    std::optional<QList<SpeakerTurn>> turns;
    if (choice.mode == SpeakerChoice::Mode::Channels) {
        const std::optional<QList<SpeakerTurns::ChannelWindow>> levels = co_await ChannelLevels::measure(path);
        if (!self)
            co_return outcome;
        if (!levels) {
            outcome.kind = Outcome::Kind::Mono;
            outcome.reason = tr("%1 has one channel: One per Channel needs a recording with a voice on each of "
                                "its two channels, so it was transcribed without speakers")
                                 .arg(QFileInfo(path).fileName());
            co_return outcome;
        }
        turns = SpeakerTurns::fromChannels(*levels);
    } else {
        turns = co_await automaticTurns(path, duration, choice.count, outcome);
        if (!self || !turns)
            co_return outcome;
    }
    const Segments labelled = numberedInOrder(SpeakerTurns::labelled(segments, *turns), outcome.speakers);
    store(path, labelled);
    _parts.records.speakers().forgetProgress(path);
    logLine(QStringLiteral("🗣️ Labelled %1 speaker(s) in %2").arg(outcome.speakers).arg(QFileInfo(path).fileName()));
    co_return outcome;
}

void SpeakerLabelling::store(const QString &path, const Segments &labelled)
{
    // The header stays; the lines follow the segments, one more wherever a
    // segment was cut between two speakers.
    const QString stored = _parts.records.transcripts().get(path).value_or(QString());
    const QString header = stored.left(stored.size() - SubRip::withoutHeader(stored).size());
    const QString text = header + TranscriptFormat::bodyOf(labelled);
    if (_parts.labelled)
        _parts.labelled(path, text);
    _parts.records.transcripts().put(path, text, labelled);
}

QCoro::Task<std::optional<QList<SpeakerTurn>>> SpeakerLabelling::automaticTurns(QString path, double duration,
                                                                                int count, Outcome &outcome)
{
    QPointer<SpeakerLabelling> self(this);
    if (!SpeakerModels::present()) {
        outcome.kind = Outcome::Kind::NoModels;
        outcome.reason = tr("The speaker models are not on this computer");
        co_return std::nullopt;
    }
    SpeakerRecords &records = _parts.records.speakers();
    SpeakerRecords::Progress progress = records.progress(path).value_or(SpeakerRecords::Progress{});
    const QList<std::pair<double, double>> parts = partsOf(duration, _parts.partSeconds);
    _partsHeard = 0;
    std::shared_ptr<SpeakerWorker> worker;
    QString wav;
    try {
        worker = co_await SpeakerWorker::start(installedModels());
        if (!self)
            co_return std::nullopt;
        _worker = worker.get();
        for (qsizetype i = progress.partsDone; i < parts.size(); ++i) {
            if (_parts.stopRequested())
                throw EngineError(EngineError::Kind::Cancelled, QStringLiteral("cancelled"), QStringLiteral("Stopped"));
            // (Plain names: GCC 12 loses structured bindings across a suspension.)
            const double start = parts[i].first;
            const double end = parts[i].second;
            wav = co_await extractPart(path, start, end);
            if (!self)
                co_return std::nullopt;
            const SpeakerWorker::Answer answer = co_await worker->diarize(wav, count);
            if (!self)
                co_return std::nullopt;
            ++_partsHeard;
            QFile::remove(wav);
            const QHash<int, int> same = progress.voices.place(answer.voices);
            for (const SpeakerTurn &turn : answer.turns)
                progress.turns.append({start + turn.start, start + turn.end, same.value(turn.speaker, turn.speaker)});
            progress.partsDone = int(i + 1);
            records.setProgress(path, progress);
        }
    } catch (const EngineError &error) {
        if (!wav.isEmpty())
            QFile::remove(wav);
        if (self)
            _worker = nullptr;
        outcome.kind = error.kind() == EngineError::Kind::Cancelled ? Outcome::Kind::Stopped : Outcome::Kind::Failed;
        outcome.reason = tr("The speakers could not be labelled: %1").arg(error.message());
        logLine(QStringLiteral("⚠️ %1").arg(outcome.reason));
        co_return std::nullopt;
    } catch (const std::exception &error) {
        if (!wav.isEmpty())
            QFile::remove(wav);
        if (self)
            _worker = nullptr;
        outcome.kind = Outcome::Kind::Failed;
        outcome.reason = tr("The speakers could not be labelled: %1").arg(describe(error));
        logLine(QStringLiteral("⚠️ %1").arg(outcome.reason));
        co_return std::nullopt;
    }
    _worker = nullptr;
    co_return progress.turns;
}

QCoro::Task<QString> SpeakerLabelling::extractPart(QString path, double start, double end)
{
    const QString wav = QDir(_parts.temporaryFolder()).filePath(QStringLiteral("speakers_part.wav"));
    const FfmpegResult result = co_await Platform::ffmpegRunner().ffmpeg(partArguments(path, start, end, wav));
    if (!result.succeeded())
        throw Failure(QStringLiteral("FFmpeg could not cut the part from %1 s: %2").arg(start).arg(result.output.right(300)));
    co_return wav;
}

} // namespace quenlith
