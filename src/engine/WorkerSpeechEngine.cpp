#include "WorkerSpeechEngine.h"

#include "EngineError.h"
#include "WavFormat.h"
#include "core/DiagnosticLog.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include "platform/SignalWait.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace quenlith {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(500);

QByteArray jsonString(const QString &text)
{
    // A one-element array is the shortest way to get Qt to escape a string.
    return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

} // namespace

WorkerSpeechEngine::~WorkerSpeechEngine()
{
    if (_process) {
        _process->disconnect();
        _process->kill();
        _process->waitForFinished(3000);
        delete _process;
    }
}

EngineError WorkerSpeechEngine::lostConnection() const
{
    QString details = QStringLiteral("the worker is gone");
    if (_process && _process->state() == QProcess::NotRunning)
        details = _process->exitStatus() == QProcess::CrashExit
                      ? QStringLiteral("the worker crashed (%1)").arg(_process->errorString())
                      : QStringLiteral("the worker exited with status %1").arg(_process->exitCode());
    return EngineError(QStringLiteral("connection_lost"),
                       QStringLiteral("Lost connection to the speech engine worker: %1").arg(details), details);
}

QCoro::Task<QJsonObject> WorkerSpeechEngine::readResponse()
{
    while (!_buffer.contains('\n')) {
        if (!_process)
            throw lostConnection();
        _buffer += _process->readAllStandardOutput();
        if (_buffer.contains('\n'))
            break;
        if (_process->state() == QProcess::NotRunning)
            throw lostConnection();
        // Wake on new output, or look again after a while: a dead worker emits nothing.
        QProcess *process = _process.data();
        co_await waitForWake([process](WakeRelay *relay) {
            QObject::connect(process, &QProcess::readyReadStandardOutput, relay, &WakeRelay::fire);
            QObject::connect(process, &QProcess::finished, relay, &WakeRelay::fire);
        }, kPollInterval);
    }
    const qsizetype end = _buffer.indexOf('\n');
    const QByteArray line = _buffer.left(end);
    _buffer.remove(0, end + 1);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (!document.isObject())
        throw EngineError(QStringLiteral("protocol_error"),
                          QStringLiteral("Unreadable answer from the speech engine: %1").arg(error.errorString()),
                          QString::fromUtf8(line.left(200)));
    co_return document.object();
}

QCoro::Task<std::shared_ptr<WorkerSpeechEngine>> WorkerSpeechEngine::start(QString workerPath, QString modelPath)
{
    std::shared_ptr<WorkerSpeechEngine> engine(new WorkerSpeechEngine);
    engine->_process = new QProcess;
    engine->_process->setReadChannel(QProcess::StandardOutput);
    engine->_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    engine->_process->start(workerPath, {QStringLiteral("--model"), modelPath});
    if (!engine->_process->waitForStarted(10000))
        throw EngineError(QStringLiteral("start_failed"),
                          QStringLiteral("Cannot start the speech engine %1: %2")
                              .arg(workerPath, engine->_process->errorString()));
    const QJsonObject ready = co_await engine->readResponse();
    if (ready.value(QStringLiteral("@type")).toString() != QStringLiteral("ready"))
        throw EngineError(QStringLiteral("load_failed"), ready.value(QStringLiteral("message")).toString(
                                                             QStringLiteral("The speech engine did not start")));
    co_return engine;
}

QCoro::Task<std::optional<QJsonObject>> WorkerSpeechEngine::getTextFromWavFile(QString audioPath, QString language,
                                                                                SpeechModel model)
{
    if (_busy)
        throw EngineError(QStringLiteral("busy"), QStringLiteral("The speech engine is already recognising a file"));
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
        result = co_await recognise(wavPath, language, model);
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

QCoro::Task<std::optional<QJsonObject>> WorkerSpeechEngine::recognise(QString wavPath, QString language,
                                                                      SpeechModel model)
{
    if (!_process || _process->state() != QProcess::Running)
        throw lostConnection();
    // Written by hand so the members keep the order the engine's request defines.
    const QByteArray line =
        QByteArrayLiteral("{\"@type\":\"getTextFromWavFile\",\"audio\":") + jsonString(wavPath) +
        QByteArrayLiteral(",\"model\":") + jsonString(engineModelPath(model)) +
        QByteArrayLiteral(",\"is_translate\":false,\"threads\":6,\"is_verbose\":false,\"language\":") +
        jsonString(language) +
        QByteArrayLiteral(",\"is_special_tokens\":false,\"is_no_timestamps\":true,\"n_processors\":1,"
                          "\"split_on_word\":false,\"no_fallback\":false,\"is_realtime\":true,\"diarize\":false,"
                          "\"speed_up\":false}\n");
    if (_process->write(line) != line.size())
        throw lostConnection();
    const QJsonObject response = co_await readResponse();
    if (!response.contains(QStringLiteral("text"))) {
        logLine(QStringLiteral("❌ Speech engine returned no result: %1")
                    .arg(response.value(QStringLiteral("message")).toString()));
        co_return std::nullopt;
    }
    co_return response;
}

WorkerSpeechEngineFactory::WorkerSpeechEngineFactory(QString workerPath) : _workerPath(std::move(workerPath))
{
    if (_workerPath.isEmpty())
        _workerPath = QCoreApplication::applicationDirPath() + QStringLiteral("/quenlith-engine");
}

QCoro::Task<std::shared_ptr<SpeechEngine>> WorkerSpeechEngineFactory::create(SpeechModel model)
{
    std::shared_ptr<SpeechEngine> engine = co_await WorkerSpeechEngine::start(_workerPath, engineModelPath(model));
    co_return engine;
}

} // namespace quenlith
