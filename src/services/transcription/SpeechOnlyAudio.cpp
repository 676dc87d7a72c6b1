#include "SpeechOnlyAudio.h"

#include "EngineHost.h"
#include "TranscriptionFailure.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "engine/EngineError.h"
#include "platform/Background.h"
#include "services/audio/FfmpegSteps.h"

#include <QFile>
#include <QJsonArray>
#include <QtEndian>

#include <cmath>

namespace quenlith {

namespace {

constexpr qint64 kBytesPerSecond = 16000 * 2; // 16 kHz, one channel, 16-bit

struct WavData {
    qint64 offset = 0;
    qint64 size = 0;
};

// Where the samples of a WAV file lie: its "data" chunk.
std::optional<WavData> findData(QFile &file)
{
    const QByteArray riff = file.read(12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return std::nullopt;
    qint64 at = 12;
    while (file.seek(at)) {
        const QByteArray header = file.read(8);
        if (header.size() < 8)
            return std::nullopt;
        const qint64 size = qFromLittleEndian<quint32>(header.constData() + 4);
        if (header.startsWith("data"))
            return WavData{at + 8, std::min(size, file.size() - (at + 8))};
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

QByteArray wavHeader(qint64 dataSize)
{
    QByteArray header(44, '\0');
    char *h = header.data();
    std::memcpy(h, "RIFF", 4);
    qToLittleEndian<quint32>(quint32(36 + dataSize), h + 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, h + 16);
    qToLittleEndian<quint16>(1, h + 20);      // PCM
    qToLittleEndian<quint16>(1, h + 22);      // one channel
    qToLittleEndian<quint32>(16000, h + 24);  // samples per second
    qToLittleEndian<quint32>(quint32(kBytesPerSecond), h + 28);
    qToLittleEndian<quint16>(2, h + 32);      // bytes per sample frame
    qToLittleEndian<quint16>(16, h + 34);     // bits per sample
    std::memcpy(h + 36, "data", 4);
    qToLittleEndian<quint32>(quint32(dataSize), h + 40);
    return header;
}

// "12:34" or "1:02:03".
QString clockText(double seconds)
{
    const qint64 total = qint64(std::llround(seconds));
    const QString minutesSeconds =
        QStringLiteral("%1:%2").arg(total / 60 % 60, total >= 3600 ? 2 : 1, 10, QLatin1Char('0')).arg(total % 60, 2, 10, QLatin1Char('0'));
    return total >= 3600 ? QStringLiteral("%1:%2").arg(total / 3600).arg(minutesSeconds) : minutesSeconds;
}

} // namespace

double SpeechOnlyAudio::wavSeconds(const QString &wav)
{
    QFile file(wav);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const std::optional<WavData> data = findData(file);
    return data ? double(data->size) / double(kBytesPerSecond) : 0;
}

QCoro::Task<SpeechMap> SpeechOnlyAudio::findSpeech(QString wav, double duration)
{
    const QString filter = QStringLiteral("silencedetect=noise=%1dB:d=%2")
                               .arg(kNoiseFloorDb, 0, 'f', 0)
                               .arg(SpeechMap::kShortestSkipped, 0, 'f', 1);
    const QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-i"), wav,
                                QStringLiteral("-af"), filter, QStringLiteral("-f"), QStringLiteral("null"),
                                QStringLiteral("-")};
    const FfmpegResult result = co_await runLoggedFfmpeg(QStringLiteral("📝 FFmpeg silence detection: "), arguments);
    if (!result.succeeded()) {
        logFfmpegFailure(QStringLiteral("⚠️ Silence detection failed; the whole recording is recognised:"), result);
        co_return SpeechMap::whole(duration);
    }
    co_return SpeechMap::fromSilences(SpeechMap::parseSilenceDetect(result.output, duration), duration);
}

void SpeechOnlyAudio::writeSpeech(const QString &wav, const SpeechMap &map, const QString &target)
{
    QFile source(wav);
    if (!source.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("could not read %1: %2").arg(wav, source.errorString()));
    const std::optional<WavData> data = findData(source);
    if (!data)
        throw Failure(QStringLiteral("%1 is not a WAV file").arg(wav));
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Failure(QStringLiteral("could not write %1: %2").arg(target, out.errorString()));
    out.write(wavHeader(0));
    qint64 written = 0;
    QByteArray block;
    for (const SpeechMap::Stretch &stretch : map.speech()) {
        // Whole samples: an even byte count from the data's start.
        const qint64 from = std::min(data->size, qint64(std::llround(stretch.start * 16000)) * 2);
        const qint64 to = std::min(data->size, qint64(std::llround(stretch.end * 16000)) * 2);
        if (!source.seek(data->offset + from))
            throw Failure(QStringLiteral("could not read %1: %2").arg(wav, source.errorString()));
        for (qint64 left = to - from; left > 0;) {
            block = source.read(std::min<qint64>(left, 1 << 20));
            if (block.isEmpty())
                throw Failure(QStringLiteral("could not read %1: %2").arg(wav, source.errorString()));
            if (out.write(block) != block.size())
                throw Failure(QStringLiteral("could not write %1: %2").arg(target, out.errorString()));
            left -= block.size();
            written += block.size();
        }
    }
    if (!out.seek(0) || out.write(wavHeader(written)) != 44 || !out.flush())
        throw Failure(QStringLiteral("could not write %1: %2").arg(target, out.errorString()));
}

namespace {

// A segment's or a word's times ("from_ts", "to_ts") moved onto the recording.
QJsonObject timedOnOriginal(QJsonObject timed, const SpeechMap &map)
{
    const double from = timed.value(QStringLiteral("from_ts")).toDouble() / 100.0;
    const double to = timed.value(QStringLiteral("to_ts")).toDouble() / 100.0;
    timed[QStringLiteral("from_ts")] = qint64(std::llround(map.toOriginal(from) * 100.0));
    timed[QStringLiteral("to_ts")] = qint64(std::llround(map.toOriginal(to, true) * 100.0));
    return timed;
}

} // namespace

QJsonObject SpeechOnlyAudio::onOriginal(const QJsonObject &raw, const SpeechMap &map)
{
    QJsonArray segments;
    for (const QJsonValue &value : raw.value(QStringLiteral("segments")).toArray()) {
        QJsonObject segment = timedOnOriginal(value.toObject(), map);
        QJsonArray words;
        for (const QJsonValue &word : segment.value(QStringLiteral("words")).toArray())
            words.append(timedOnOriginal(word.toObject(), map));
        if (!words.isEmpty())
            segment[QStringLiteral("words")] = words;
        segments.append(segment);
    }
    QJsonObject mapped = raw;
    mapped[QStringLiteral("segments")] = segments;
    return mapped;
}

QCoro::Task<std::optional<QJsonObject>> SpeechOnlyAudio::recognise(QString wav, Recognise recognise)
{
    const double duration = wavSeconds(wav);
    if (duration <= 0) { // not a WAV this can read: the engine says what it makes of it
        std::optional<QJsonObject> whole = co_await recognise(wav);
        co_return whole;
    }
    const SpeechMap map = co_await findSpeech(wav, duration);
    if (!map.hasSpeech()) {
        logLine(QStringLiteral("🔇 No speech found: nothing above %1 dB in %2 of audio; the engine is not run")
                    .arg(kNoiseFloorDb, 0, 'f', 0)
                    .arg(clockText(duration)));
        QJsonObject silent{{QStringLiteral("text"), QString()}, {QStringLiteral("segments"), QJsonArray()},
                           {QStringLiteral("silent"), true}};
        co_return silent;
    }
    if (!map.skipsAnything()) {
        std::optional<QJsonObject> whole = co_await recognise(wav);
        co_return whole;
    }
    logLine(QStringLiteral("⏩ Skipped %1 of silence in %2 stretches").arg(clockText(map.skippedSeconds())).arg(map.skippedStretches()));
    const QString speech = wav + QStringLiteral(".speech.wav");
    std::optional<QJsonObject> result;
    std::exception_ptr failure;
    try {
        auto write = [wav, map, speech] { writeSpeech(wav, map, speech); };
        co_await runInBackground(std::move(write));
        result = co_await recognise(speech);
    } catch (...) {
        failure = std::current_exception();
    }
    QFile::remove(speech);
    if (failure)
        std::rethrow_exception(failure);
    if (result)
        result = onOriginal(*result, map);
    co_return result;
}

QCoro::Task<std::optional<QJsonObject>> SpeechOnlyAudio::recogniseWith(const EngineHost &host,
                                                                       std::shared_ptr<SpeechEngine> engine, QString wav,
                                                                       std::function<bool()> stopped)
{
    if (!engine)
        throw EngineError(EngineError::Kind::Unprepared, QStringLiteral("no_engine"),
                          QStringLiteral("The speech engine is not prepared"));
    const QString language = host.currentLanguage();
    const SpeechModel model = host.currentModel();
    const Decoding decoding = host.decoding();
    Recognise run = [engine, language, model, decoding, stopped](QString audio) {
        if (stopped && stopped())
            throw TranscriptionError::stopped();
        return engine->getTextFromWavFile(std::move(audio), language, model, decoding);
    };
    std::optional<QJsonObject> result;
    if (host.skipsSilence())
        result = co_await recognise(std::move(wav), std::move(run));
    else
        result = co_await run(std::move(wav));
    co_return result;
}

} // namespace quenlith
