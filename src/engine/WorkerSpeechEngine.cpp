#include "WorkerSpeechEngine.h"

#include "EngineError.h"
#include "HelperProgram.h"
#include "WavFormat.h"
#include "core/DiagnosticLog.h"
#include "platform/Platform.h"
#include "platform/SignalWait.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <csignal>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace quenlith {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(500);
// Starting the program itself (not loading the model) takes milliseconds.
constexpr auto kStartLimit = std::chrono::seconds(10);

QByteArray jsonString(const QString &text)
{
    // A one-element array is the shortest way to get Qt to escape a string.
    return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

} // namespace

WorkerSpeechEngine::~WorkerSpeechEngine()
{
    if (!_process)
        return;
    QProcess *process = _process.data();
    process->disconnect();
    if (process->state() == QProcess::NotRunning) {
        delete process;
        return;
    }
    // Nothing waits for the end here: the process object goes once its end is reported.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->kill();
}

void WorkerSpeechEngine::cancel()
{
    _cancelled = true;
    if (_process && _process->state() != QProcess::NotRunning)
        _process->kill();
}

EngineError WorkerSpeechEngine::lostConnection() const
{
    if (_cancelled)
        return EngineError(EngineError::Kind::Cancelled, QStringLiteral("cancelled"),
                           QStringLiteral("The recognition was stopped"));
    QString details = QStringLiteral("the worker is gone");
    std::optional<int> signal;
    if (_process && _process->state() == QProcess::NotRunning) {
        // After a crash exit QProcess gives the number of the signal that ended the worker.
        if (_process->exitStatus() == QProcess::CrashExit) {
            signal = _process->exitCode();
            const char *abbreviation = *signal > 0 ? ::sigabbrev_np(*signal) : nullptr;
            details = abbreviation ? QStringLiteral("the worker was ended by signal %1, SIG%2")
                                         .arg(*signal)
                                         .arg(QString::fromLatin1(abbreviation))
                                   : QStringLiteral("the worker was ended by signal %1").arg(*signal);
        } else {
            details = QStringLiteral("the worker exited with status %1").arg(_process->exitCode());
        }
    }
    EngineError error(EngineError::Kind::WorkerEnded, QStringLiteral("connection_lost"),
                      QStringLiteral("Lost connection to the speech engine worker: %1").arg(details), details);
    if (signal)
        error.withSignal(*signal);
    return error;
}

QCoro::Task<QJsonObject> WorkerSpeechEngine::readResponse(QDeadlineTimer deadline)
{
    while (!_buffer.contains('\n')) {
        if (!_process)
            throw lostConnection();
        _buffer += _process->readAllStandardOutput();
        if (_buffer.contains('\n'))
            break;
        if (_process->state() == QProcess::NotRunning)
            throw lostConnection();
        if (deadline.hasExpired())
            throw EngineError(EngineError::Kind::NoAnswer, QStringLiteral("no_answer"), QStringLiteral("The speech engine gave no answer in time"));
        // Wake on new output, or look again after a while: a dead worker emits nothing.
        QProcess *process = _process.data();
        std::chrono::milliseconds wait = kPollInterval;
        if (!deadline.isForever())
            wait = std::min(wait, std::chrono::milliseconds(deadline.remainingTime() + 1));
        co_await waitForWake([process](WakeRelay *relay) {
            QObject::connect(process, &QProcess::readyReadStandardOutput, relay, &WakeRelay::fire);
            QObject::connect(process, &QProcess::finished, relay, &WakeRelay::fire);
        }, wait);
    }
    const qsizetype end = _buffer.indexOf('\n');
    const QByteArray line = _buffer.left(end);
    _buffer.remove(0, end + 1);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (!document.isObject())
        throw EngineError(EngineError::Kind::BadAnswer, QStringLiteral("protocol_error"),
                          QStringLiteral("Unreadable answer from the speech engine: %1").arg(error.errorString()),
                          QString::fromUtf8(line.left(200)));
    co_return document.object();
}

QCoro::Task<> WorkerSpeechEngine::launch(QString workerPath, QStringList arguments)
{
    QProcess *process = _process.data();
    const pid_t parent = ::getpid();
    process->setChildProcessModifier([parent] {
        // Runs in the worker between fork and exec. The kernel kills the
        // worker when the thread that started it (the UI thread) ends, so it
        // never outlives a killed app. Should this process have ended before
        // the request took hold, the worker has another parent already.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
    process->start(workerPath, arguments);
    if (process->state() == QProcess::Starting) {
        co_await waitForWake([process](WakeRelay *relay) {
            QObject::connect(process, &QProcess::started, relay, &WakeRelay::fire);
            QObject::connect(process, &QProcess::errorOccurred, relay, &WakeRelay::fire);
        }, kStartLimit);
    }
    if (!_process || _process->state() != QProcess::Running)
        throw EngineError(EngineError::Kind::StartFailed, QStringLiteral("start_failed"),
                          QStringLiteral("Cannot start the speech engine %1: %2")
                              .arg(workerPath, _process ? _process->errorString() : QStringLiteral("gone")));
}

QCoro::Task<std::shared_ptr<WorkerSpeechEngine>> WorkerSpeechEngine::start(QString workerPath, QString modelPath,
                                                                           std::chrono::milliseconds readyLimit)
{
    // On any failure below the handle goes out of scope and kills the worker.
    std::shared_ptr<WorkerSpeechEngine> engine(new WorkerSpeechEngine);
    engine->_process = new QProcess;
    engine->_process->setReadChannel(QProcess::StandardOutput);
    engine->_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QDeadlineTimer deadline(readyLimit);
    const QStringList arguments{QStringLiteral("--model"), modelPath};
    co_await engine->launch(workerPath, arguments);
    QJsonObject ready;
    try {
        ready = co_await engine->readResponse(deadline);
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

QCoro::Task<std::optional<QJsonObject>> WorkerSpeechEngine::recognise(QString wavPath, QString language,
                                                                      SpeechModel model, Decoding decoding)
{
    if (!_process || _process->state() != QProcess::Running)
        throw lostConnection();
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
        QByteArrayLiteral("}\n");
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
