#include "WorkerSpeechEngine.h"

#include "EngineError.h"
#include "HelperProgram.h"
#include "WavFormat.h"
#include "core/DiagnosticLog.h"
#include "platform/Platform.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>


namespace quenlith {

namespace {

QByteArray jsonString(const QString &text)
{
    // A one-element array is the shortest way to get Qt to escape a string.
    return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

} // namespace

WorkerSpeechEngine::WorkerSpeechEngine() : _channel(QStringLiteral("speech engine")) {}

WorkerSpeechEngine::~WorkerSpeechEngine() = default;

void WorkerSpeechEngine::cancel()
{
    _channel.cancel();
}

QCoro::Task<std::shared_ptr<WorkerSpeechEngine>> WorkerSpeechEngine::start(QString workerPath, QString modelPath,
                                                                           std::chrono::milliseconds readyLimit)
{
    // On any failure below the handle goes out of scope and kills the worker.
    std::shared_ptr<WorkerSpeechEngine> engine(new WorkerSpeechEngine);
    const QDeadlineTimer deadline(readyLimit);
    const QStringList arguments{QStringLiteral("--model"), modelPath};
    co_await engine->_channel.launch(workerPath, arguments);
    QJsonObject ready;
    try {
        ready = co_await engine->_channel.readLine(deadline);
    } catch (const EngineError &error) {
        if (error.kind() != EngineError::Kind::NoAnswer)
            throw;
        throw EngineError(EngineError::Kind::ReadyTimeout, QStringLiteral("ready_timeout"),
                          QStringLiteral("The speech engine did not report ready within %1 s; it was stopped")
                              .arg(double(readyLimit.count()) / 1000.0));
    }
    if (ready.value(QStringLiteral("@type")).toString() != QStringLiteral("ready"))
        throw EngineError(EngineError::Kind::LoadFailed, QStringLiteral("load_failed"), ready.value(QStringLiteral("message")).toString(
                                                             QStringLiteral("The speech engine did not start")));
    co_return engine;
}

QCoro::Task<std::optional<QJsonObject>> WorkerSpeechEngine::getTextFromWavFile(QString audioPath, QString language,
                                                                                SpeechModel model, Decoding decoding)
{
    if (_busy)
        throw EngineError(EngineError::Kind::Busy, QStringLiteral("busy"), QStringLiteral("The speech engine is already recognising a file"));
    _busy = true;

    // The engine reads 16 kHz mono 16-bit PCM. Other audio is converted to
    // <audio>.wav first; the copy is deleted once recognition is done.
    QString wavPath = audioPath;
    QString convertedPath;
    if (!isEngineReadyWav(audioPath)) {
        convertedPath = audioPath + QStringLiteral(".wav");
        // (Built apart from the co_await: GCC 12 miscompiles braced lists inside one.)
        const QStringList arguments{QStringLiteral("-y"),    QStringLiteral("-i"),    audioPath,
                                    QStringLiteral("-ar"),   QStringLiteral("16000"), QStringLiteral("-ac"),
                                    QStringLiteral("1"),     QStringLiteral("-c:a"),  QStringLiteral("pcm_s16le"),
                                    convertedPath};
        const FfmpegResult conversion = co_await Platform::ffmpegRunner().ffmpeg(arguments);
        if (conversion.succeeded())
            wavPath = convertedPath;
    }
    std::optional<QJsonObject> result;
    std::exception_ptr failure;
    try {
        result = co_await recognise(wavPath, language, model, decoding);
    } catch (...) {
        failure = std::current_exception();
    }
    _busy = false;
    if (!convertedPath.isEmpty())
        QFile::remove(convertedPath);
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

namespace {

// What the engine says it gave each window of the words to expect.
void reportPrompt(const QJsonObject &prompt)
{
    if (prompt.isEmpty())
        return;
    logLine(QStringLiteral("📖 Words to expect before each window: %1 tokens").arg(prompt.value(QStringLiteral("tokens")).toInt()));
    if (prompt.value(QStringLiteral("cut")).toBool())
        logLine(QStringLiteral("⚠️ The words to expect are more than the speech model takes: only these were given: %1")
                    .arg(prompt.value(QStringLiteral("text")).toString()));
}

} // namespace

QCoro::Task<std::optional<QJsonObject>> WorkerSpeechEngine::recognise(QString wavPath, QString language,
                                                                      SpeechModel model, Decoding decoding)
{
    if (!_channel.isRunning())
        throw _channel.lostConnection();
    // Written by hand so the members keep the order the engine's request
    // defines; "max_len" (0: segments are not cut) comes last.
    const bool precise = decoding.timing == SegmentTiming::precise;
    const QByteArray line =
        QByteArrayLiteral("{\"@type\":\"getTextFromWavFile\",\"audio\":") + jsonString(wavPath) +
        QByteArrayLiteral(",\"model\":") + jsonString(engineModelPath(model)) +
        QByteArrayLiteral(",\"is_translate\":false,\"threads\":") + QByteArray::number(recognitionThreads()) +
        QByteArrayLiteral(",\"is_verbose\":false,\"language\":") +
        jsonString(language) + QByteArrayLiteral(",\"is_special_tokens\":false,\"is_no_timestamps\":") +
        (precise ? QByteArrayLiteral("false") : QByteArrayLiteral("true")) +
        QByteArrayLiteral(",\"n_processors\":1,\"split_on_word\":") +
        (precise ? QByteArrayLiteral("true") : QByteArrayLiteral("false")) +
        QByteArrayLiteral(",\"no_fallback\":false,\"is_realtime\":true,\"diarize\":false,\"speed_up\":false,"
                          "\"max_len\":") +
        (precise ? QByteArrayLiteral("80") : QByteArrayLiteral("0")) +
        QByteArrayLiteral(",\"greedy\":") + (decoding.greedy ? QByteArrayLiteral("true") : QByteArrayLiteral("false")) +
        QByteArrayLiteral(",\"word_times\":true,\"prompt\":") + jsonString(decoding.wordsToExpect) +
        QByteArrayLiteral("}\n");
    _channel.write(line);
    const QJsonObject response = co_await _channel.readLine();
    if (!response.contains(QStringLiteral("text"))) {
        logLine(QStringLiteral("❌ Speech engine returned no result: %1")
                    .arg(response.value(QStringLiteral("message")).toString()));
        co_return std::nullopt;
    }
    reportPrompt(response.value(QStringLiteral("prompt")).toObject());
    co_return response;
}

WorkerSpeechEngineFactory::WorkerSpeechEngineFactory(QString workerPath, std::chrono::milliseconds readyLimit)
    : _workerPath(std::move(workerPath)), _readyLimit(readyLimit)
{
    if (_workerPath.isEmpty())
        _workerPath = HelperProgram::path(QStringLiteral("quenlith-engine"));
}

QCoro::Task<std::shared_ptr<SpeechEngine>> WorkerSpeechEngineFactory::create(SpeechModel model)
{
    std::shared_ptr<SpeechEngine> engine =
        co_await WorkerSpeechEngine::start(_workerPath, engineModelPath(model), _readyLimit);
    co_return engine;
}

} // namespace quenlith
