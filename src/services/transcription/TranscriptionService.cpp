#include "TranscriptionService.h"

#include "BuildSettings.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "core/FileKey.h"
#include "platform/Platform.h"
#include "services/TemporaryAudio.h"
#include "services/records/Records.h"
#include "services/records/TranscriptRecords.h"
#include "ChunkedTranscription.h"
#include "TranscriptionFailure.h"

#include <QFileInfo>

namespace quenlith {

TranscriptionService::Options TranscriptionService::defaultOptions()
{
    Options options;
    options.modelBaseUrl = QUrl(QString::fromUtf8(build::kModelBaseUrl));
    for (const SpeechModelInfo &info : speechModels())
        options.modelSha1[info.name] = info.sha1;
    return options;
}

TranscriptionService::TranscriptionService(Records &records, Options options, QObject *parent)
    : QObject(parent), _records(records), _options(std::move(options)), _queue(new MediaQueue(this)),
      _results(std::make_unique<ResultCache>())
{
    _host = new EngineHost(_options, this);
    connect(_host, &EngineHost::stateChanged, this, &TranscriptionService::engineChanged);
    connect(_host, &EngineHost::downloadChanged, this, &TranscriptionService::downloadChanged);
    _host->onStatusMessage = [this](const QString &text) { statusMessage(text); };
    // Once an engine is up: the data stores (each failure is logged where
    // it happens), then what a crash left behind.
    _host->afterPreparation = [this]() -> QCoro::Task<> {
        QPointer<TranscriptionService> self(this);
        for (RecordKind kind : {RecordKind::Transcripts, RecordKind::Summaries, RecordKind::Translations,
                                RecordKind::FileFacts}) {
            if (!_records.isOpen(kind))
                co_await _records.openInBackground(kind);
            if (!self)
                co_return;
        }
        co_await _recoverFromCrash();
    };
    _autoSave.onStatusMessage = [this](const QString &text) { statusMessage(text); };
    _chunks = new ChunkedTranscription(
        {*_host, _records, _autoSave, [this] { return _getTempDirectory(); },
         [this](const QString &text) { statusMessage(text); },
         [this](QJsonArray segments, double seconds) { return _formatFromNativeSegments(std::move(segments), seconds); },
         _options.chunkIsolationDelay},
        this);
    _progressTimer.setInterval(5000);
    connect(&_progressTimer, &QTimer::timeout, this, [this] {
        if (_simulatedProgress >= 0.9 - 1e-9) {
            _progressTimer.stop();
            return;
        }
        _simulatedProgress += 0.01;
        if (_progressTarget)
            _progressTarget(_simulatedProgress);
    });
}

TranscriptionService::~TranscriptionService()
{
    // The views may go after the service's children: nothing is announced while they do.
    _queue->silence();
}

void TranscriptionService::statusMessage(const QString &text)
{
    if (onStatusMessage)
        onStatusMessage(text);
}

QCoro::Task<> TranscriptionService::initialize()
{
    return _host->initialize();
}

QCoro::Task<> TranscriptionService::changeModel(SpeechModel model)
{
    return _host->changeModel(model);
}

void TranscriptionService::changeLanguage(const QString &code)
{
    _host->changeLanguage(code);
}

void TranscriptionService::setPreciseTimestamps(bool precise)
{
    _host->setPreciseTimestamps(precise);
}

bool TranscriptionService::preciseTimestamps() const
{
    return _host->preciseTimestamps();
}

bool TranscriptionService::isInitialized() const
{
    return _host->isInitialized();
}

bool TranscriptionService::isReady() const
{
    return _host->isReady();
}

bool TranscriptionService::hasEngine() const
{
    return bool(_host->engine());
}

SpeechModel TranscriptionService::currentModel() const
{
    return _host->currentModel();
}

QString TranscriptionService::currentLanguage() const
{
    return _host->currentLanguage();
}

std::optional<QString> TranscriptionService::modelPath() const
{
    return _host->modelPath();
}

bool TranscriptionService::isDownloadingModel() const
{
    return _host->isDownloadingModel();
}

double TranscriptionService::downloadProgress() const
{
    return _host->downloadProgress();
}

qint64 TranscriptionService::downloadedBytes() const
{
    return _host->downloadedBytes();
}

qint64 TranscriptionService::downloadTotalBytes() const
{
    return _host->downloadTotalBytes();
}

QCoro::Task<bool> TranscriptionService::ensureModelExists()
{
    return _host->ensureModelExists();
}

void TranscriptionService::cancelModelDownload()
{
    _host->cancelModelDownload();
}

QString TranscriptionService::_getTempDirectory()
{
    if (_tempDirectory.isEmpty())
        _tempDirectory = Platform::standardFolders().temporaryFolder();
    return _tempDirectory;
}

QString TranscriptionService::_getTempAudioPath()
{
    return TemporaryAudio::bridgePath(_getTempDirectory());
}

// --- Queue ---------------------------------------------------------------------

void TranscriptionService::addToQueue(const QList<std::shared_ptr<VideoFile>> &files)
{
    _queue->add(files);
}

void TranscriptionService::removeFileFromQueue(const QString &path)
{
    _queue->remove(path);
}

void TranscriptionService::clearQueue()
{
    _queue->clear();
    clearCache();
}

void TranscriptionService::rememberEditedTranscript(const QString &path, const QString &text)
{
    _results->setText(path, text);
    _results->forgetRawResult(path);
}

void TranscriptionService::clearCache()
{
    _results->clearTexts();
    logLine(QStringLiteral("🧹 Cleared in-memory transcription cache"));
}

std::optional<QString> TranscriptionService::getTranscriptionFromCache(const QString &path) const
{
    if (std::optional<QString> cached = _results->text(path))
        return cached;
    return _records.transcripts().get(path);
}

QCoro::Task<> TranscriptionService::transcribeSingleFile(QString path, QString language, SpeechModel model)
{
    QPointer<TranscriptionService> self(this);
    if (!_host->isInitialized())
        throw Failure(QStringLiteral("Service not initialized"));
    const std::shared_ptr<VideoFile> entry = _queue->find(path);
    if (!entry)
        throw Failure(QStringLiteral("File not found in queue: %1").arg(path));

    const QString previousLanguage = _host->currentLanguage();
    const bool languageChanged = language != previousLanguage;
    std::exception_ptr failure;
    try {
        if (languageChanged) {
            _host->setRunLanguage(language);
            logLine(QStringLiteral("🌍 Temporarily changed language to: %1").arg(language));
        }
        if (model != _host->currentModel())
            logLine(QStringLiteral("🔄 Model %1 requested; a model change needs a new preparation, using %2")
                        .arg(modelInfo(model).name, modelInfo(_host->currentModel()).name));
        co_await _transcribeFile(entry);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ Error retranscribing file: %1").arg(describe(error)));
        if (self)
            _queue->setStatus(entry, TranscriptionStatus::failed, failureReason(error));
        failure = std::current_exception();
    }
    if (self && languageChanged) {
        _host->setRunLanguage(previousLanguage);
        logLine(QStringLiteral("🌍 Restored language to: %1").arg(previousLanguage));
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TranscriptionService::dispose()
{
    _host->dispose();
    logLine(QStringLiteral("✅ Transcription service cleanup complete"));
    _disposed = true;
}

} // namespace quenlith
