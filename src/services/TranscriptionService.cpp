#include "TranscriptionService.h"

#include "BuildSettings.h"
#include "ModelDownloader.h"
#include "TemporaryAudio.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "core/FileKey.h"
#include "core/LanguageCatalogue.h"
#include "engine/WorkerSpeechEngine.h"
#include "platform/Platform.h"
#include "store/StoreAccessors.h"
#include "store/StoreNames.h"

#include <QCoroTimer>
#include <QFileInfo>

namespace quenlith {

namespace {
constexpr int kDownloadPolls = 600;
constexpr auto kDownloadPoll = std::chrono::milliseconds(500);
} // namespace

TranscriptionService::Options TranscriptionService::defaultOptions()
{
    Options options;
    options.modelBaseUrl = QUrl(QString::fromUtf8(build::kModelBaseUrl));
    for (const SpeechModelInfo &info : speechModels())
        options.modelSha1[info.name] = info.sha1;
    return options;
}

TranscriptionService::TranscriptionService(StoreRegistry &stores, Options options, QObject *parent)
    : QObject(parent), _stores(stores), _options(std::move(options)), _initLock(this), _modelLock(this)
{
    if (!_options.engineFactory)
        _options.engineFactory = std::make_shared<WorkerSpeechEngineFactory>(QString(), _options.preparationLimit);
    _downloader = new ModelDownloader(
        _modelFiles, {_options.modelBaseUrl, _options.modelSha1, _options.downloadStallLimit}, this);
    connect(_downloader, &ModelDownloader::changed, this, &TranscriptionService::notifyListeners);
    _autoSave.onStatusMessage = [this](const QString &text) { statusMessage(text); };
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

TranscriptionService::~TranscriptionService() = default;

QHash<QString, std::optional<QJsonObject>> &TranscriptionService::_rawResultsCache()
{
    static QHash<QString, std::optional<QJsonObject>> cache;
    return cache;
}

void TranscriptionService::notifyListeners()
{
    if (!_disposed)
        emit changed();
}

void TranscriptionService::notifyEntry(const std::shared_ptr<VideoFile> &entry)
{
    if (_disposed)
        return;
    emit entryChanged(entry);
    emit changed();
}

void TranscriptionService::statusMessage(const QString &text)
{
    if (onStatusMessage)
        onStatusMessage(text);
}

bool TranscriptionService::isDownloadingModel() const
{
    return _downloader->isDownloadingModel();
}

double TranscriptionService::downloadProgress() const
{
    return _downloader->downloadProgress();
}

qint64 TranscriptionService::downloadedBytes() const
{
    return _downloader->downloadedBytes();
}

qint64 TranscriptionService::downloadTotalBytes() const
{
    return _downloader->downloadTotalBytes();
}

QCoro::Task<bool> TranscriptionService::ensureModelExists()
{
    if (!_modelPath)
        _modelPath = _modelFiles.modelFilePath(_currentModel);
    const bool present = co_await _downloader->ensureModelExists(_currentModel, *_modelPath);
    co_return present;
}

void TranscriptionService::cancelModelDownload()
{
    _downloader->cancelModelDownload();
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

TranscriptionService::RunScope::RunScope(TranscriptionService &service) : _service(&service)
{
    if (service._runsInProgress++ == 0)
        service._runsEnded = std::make_shared<SharedOutcome>();
}

TranscriptionService::RunScope::~RunScope()
{
    if (_service && --_service->_runsInProgress == 0 && _service->_runsEnded)
        _service->_runsEnded->complete();
}

void TranscriptionService::releaseEngine()
{
    // Without a handle the engine cannot be given work.
    _engine.reset();
    _isReady = false;
}

// --- Preparation ---------------------------------------------------------------

QCoro::Task<> TranscriptionService::initialize()
{
    QPointer<TranscriptionService> self(this);
    if (isDownloadingModel()) {
        logLine(QStringLiteral("⏳ Model download in progress, waiting for it to complete..."));
        for (int poll = 1; poll <= kDownloadPolls && isDownloadingModel(); ++poll) {
            co_await QCoro::sleepFor(kDownloadPoll);
            if (!self)
                co_return;
            if (poll % 20 == 0)
                logLine(QStringLiteral("⏳ Still downloading model: %1%").arg(downloadProgress() * 100, 0, 'f', 1));
        }
        if (isDownloadingModel())
            throw Failure(QStringLiteral("Download timeout: Model download did not complete within 5 minutes"));
    }
    if (_initCompleter && !_initCompleter->isCompleted()) {
        logLine(QStringLiteral("⏳ Initialization already in progress, waiting..."));
        const std::shared_ptr<SharedOutcome> running = _initCompleter;
        co_await running->wait();
        co_return;
    }
    if (_isInitialized && _isReady && _engine)
        co_return;

    const auto completer = std::make_shared<SharedOutcome>();
    _initCompleter = completer;
    try {
        co_await _initLock.lock();
        AsyncLockGuard guard(_initLock);
        co_await _initializeBody();
    } catch (...) {
        completer->complete(std::current_exception());
        throw;
    }
    completer->complete();
}

QCoro::Task<> TranscriptionService::_initializeBody()
{
    QPointer<TranscriptionService> self(this);
    if (_isInitialized && _isReady && _engine)
        co_return;
    try {
        if (_engine) {
            logLine(QStringLiteral("⚠️ Whisper instance already exists, disposing before re-init..."));
            releaseEngine();
            co_await QCoro::sleepFor(std::chrono::seconds(1));
            if (!self)
                co_return;
        }
        _isInitialized = false;
        _isReady = false;
        notifyListeners();

        // The preparation runs on its own; the limit only stops the waiting.
        const auto preparation = std::make_shared<SharedOutcome>();
        [](QPointer<TranscriptionService> service, std::shared_ptr<SharedOutcome> outcome) -> QCoro::Task<> {
            try {
                if (service)
                    co_await service->_initializeWithTimeout();
                outcome->complete();
            } catch (...) {
                outcome->complete(std::current_exception());
            }
        }(self, preparation);
        const bool inTime = co_await preparation->waitFor(_options.preparationLimit);
        if (!self)
            co_return;
        if (!inTime) {
            // An engine that comes after this is dropped (its worker ends with it).
            ++_preparationGeneration;
            throw Failure(QStringLiteral("Whisper initialization timeout after %1s. The native C++ engine may be "
                                         "blocked or unresponsive. Please restart the app.")
                              .arg(double(_options.preparationLimit.count()) / 1000.0));
        }

        for (const QString &name : StoreNames::dataStores()) {
            try {
                if (!_stores.isOpen(name))
                    co_await _getStore(_stores, name);
            } catch (const std::exception &error) {
                logLine(QStringLiteral("⚠️ Could not open %1 box: %2").arg(name, describe(error)));
            }
        }
        co_await _recoverFromCrash();
        if (!self)
            co_return;
        logLine(QStringLiteral("✅ Whisper service initialized successfully!"));
        logLine(QStringLiteral("   Model: %1, path: %2").arg(modelInfo(_currentModel).name, _modelPath.value_or(QString())));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ CRITICAL: Whisper initialization failed!"));
        logLine(QStringLiteral("   Error: %1").arg(describe(error)));
        if (self) {
            _isInitialized = false;
            releaseEngine();
            notifyListeners();
        }
        throw;
    }
}

QCoro::Task<> TranscriptionService::_initializeWithTimeout()
{
    QPointer<TranscriptionService> self(this);
    const int generation = _preparationGeneration;
    const SpeechModel model = _currentModel;
    _modelPath = _modelFiles.modelFilePath(model);
    const QString modelPath = *_modelPath;
    const QString nativePath = engineModelPath(model);
    co_await _modelFiles._ensureModelAccessibleToNative(model, modelPath);
    if (!self)
        co_return;

    const QFileInfo inFolder(modelPath);
    const QFileInfo atEngine(nativePath);
    if (!inFolder.exists() && !atEngine.exists()) {
        logLine(QStringLiteral("   ⚠️ Model not found in either location"));
        logLine(QStringLiteral("   Model will be downloaded when user clicks Transcribe"));
        co_return;
    }
    const qint64 size = inFolder.exists() ? inFolder.size() : atEngine.size();
    const qint64 minimum = modelInfo(model).minimumBytes;
    if (size < minimum) {
        logLine(QStringLiteral("   ⚠️ Model file too small (%1 MB < %2 MB)")
                    .arg(double(size) / 1048576.0, 0, 'f', 2)
                    .arg(double(minimum) / 1048576.0, 0, 'f', 0));
        logLine(QStringLiteral("   Will be re-downloaded when user clicks Transcribe"));
        co_return;
    }
    if (inFolder.exists() && !atEngine.exists()) {
        co_await _modelFiles._ensureModelAccessibleToNative(model, modelPath);
        if (!self)
            co_return;
    }

    std::shared_ptr<SpeechEngine> engine = co_await _options.engineFactory->create(model);
    if (!self)
        co_return;
    if (generation != _preparationGeneration) {
        logLine(QStringLiteral("⚠️ The speech engine became ready after the preparation limit; it was stopped"));
        co_return;
    }
    _engine = std::move(engine);
    _isInitialized = true;
    // Give the engine's native threads a moment to settle.
    co_await QCoro::sleepFor(std::chrono::milliseconds(500));
    if (!self)
        co_return;
    _isReady = true;
    logLine(QStringLiteral("✅ Whisper engine initialization complete"));
    notifyListeners();
}

QCoro::Task<> TranscriptionService::waitUntilIdleForModelChange(SpeechModel model)
{
    QPointer<TranscriptionService> self(this);
    bool announced = false;
    while (self) {
        std::shared_ptr<SharedOutcome> busy;
        QString activity;
        if (_runsInProgress > 0) {
            busy = _runsEnded;
            activity = QStringLiteral("the current transcription");
        } else if (_initCompleter && !_initCompleter->isCompleted()) {
            busy = _initCompleter;
            activity = QStringLiteral("the engine preparation");
        }
        if (!busy)
            co_return;
        if (!announced) {
            announced = true;
            const QString text = QStringLiteral("The change to %1 will take effect when %2 ends")
                                     .arg(modelInfo(model).confirmationName, activity);
            logLine(QStringLiteral("⏳ %1").arg(text));
            statusMessage(text);
        }
        try {
            co_await busy->wait();
        } catch (const std::exception &) {
            // That failure belongs to the caller of the preparation.
        }
    }
}

QCoro::Task<> TranscriptionService::changeModel(SpeechModel model)
{
    QPointer<TranscriptionService> self(this);
    co_await _modelLock.lock();
    AsyncLockGuard guard(_modelLock);
    // The engine is swapped only between runs: the run under way, or the
    // preparation, keeps the model it started with.
    co_await waitUntilIdleForModelChange(model);
    if (!self)
        co_return;
    if (model == _currentModel && _isReady) {
        logLine(QStringLiteral("✅ Already using %1 and ready, skipping...").arg(modelInfo(model).name));
        co_return;
    }
    if (_engine) {
        releaseEngine();
        co_await QCoro::sleepFor(std::chrono::seconds(1));
        if (!self)
            co_return;
    }
    _currentModel = model;
    _isInitialized = false;
    _isReady = false;
    _initCompleter.reset();
    notifyListeners();
    co_await initialize();
    logLine(QStringLiteral("✅ Model change completed successfully!"));
}

void TranscriptionService::changeLanguage(const QString &code)
{
    if (!isEngineSupportedCode(code))
        throw Failure(unsupportedLanguageMessage(code));
    _currentLanguage = code;
    notifyListeners();
}

// --- Queue ---------------------------------------------------------------------

void TranscriptionService::addToQueue(const QList<std::shared_ptr<VideoFile>> &files)
{
    _queue.append(files);
    if (!_disposed)
        emit entriesAdded(files);
    notifyListeners();
    logLine(QStringLiteral("Added %1 files to transcription queue").arg(files.size()));
}

void TranscriptionService::removeFileFromQueue(const QString &path)
{
    _queue.removeIf([&](const std::shared_ptr<VideoFile> &entry) { return entry->file == path; });
    if (!_disposed)
        emit entryRemoved(path);
    notifyListeners();
    logLine(QStringLiteral("Removed file from queue: %1").arg(path.section(QLatin1Char('/'), -1)));
}

void TranscriptionService::clearQueue()
{
    _queue.clear();
    clearCache();
    if (!_disposed)
        emit queueCleared();
    notifyListeners();
    logLine(QStringLiteral("Cleared transcription queue"));
}

void TranscriptionService::rememberEditedTranscript(const QString &path, const QString &text)
{
    _transcriptionCache[path] = text;
    _rawResults.remove(path);
    _rawResultsCache().remove(path);
}

void TranscriptionService::clearCache()
{
    _transcriptionCache.clear();
    logLine(QStringLiteral("🧹 Cleared in-memory transcription cache"));
}

int TranscriptionService::completedFiles() const
{
    return int(std::count_if(_queue.begin(), _queue.end(), [](const std::shared_ptr<VideoFile> &entry) {
        return entry->status == TranscriptionStatus::completed;
    }));
}

std::shared_ptr<VideoFile> TranscriptionService::findInQueue(const QString &path) const
{
    for (const std::shared_ptr<VideoFile> &entry : _queue)
        if (entry->file == path)
            return entry;
    return nullptr;
}

RecordStore &TranscriptionService::_transcriptionBox() const
{
    try {
        if (RecordStore *store = _stores.find(StoreNames::kTranscriptions))
            return *store;
        logLine(QStringLiteral("❌ CRITICAL: transcriptions box is not open!"));
        throw Failure(QStringLiteral(
            "Box \"transcriptions\" is not open. This should not happen if initialization succeeded."));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ Error accessing transcriptions box: %1").arg(describe(error)));
        throw;
    }
}

std::optional<QString> TranscriptionService::getTranscriptionFromCache(const QString &path) const
{
    const auto cached = _transcriptionCache.constFind(path);
    if (cached != _transcriptionCache.constEnd())
        return *cached;
    return _transcriptionBox().get(getFileKey(path));
}

QCoro::Task<> TranscriptionService::transcribeSingleFile(QString path, QString language, SpeechModel model)
{
    QPointer<TranscriptionService> self(this);
    if (!_isInitialized)
        throw Failure(QStringLiteral("Service not initialized"));
    const std::shared_ptr<VideoFile> entry = findInQueue(path);
    if (!entry)
        throw Failure(QStringLiteral("File not found in queue: %1").arg(path));

    const QString previousLanguage = _currentLanguage;
    const bool languageChanged = language != _currentLanguage;
    std::exception_ptr failure;
    try {
        if (languageChanged) {
            _currentLanguage = language;
            logLine(QStringLiteral("🌍 Temporarily changed language to: %1").arg(language));
        }
        if (model != _currentModel)
            logLine(QStringLiteral("🔄 Model %1 requested; a model change needs a new preparation, using %2")
                        .arg(modelInfo(model).name, modelInfo(_currentModel).name));
        entry->status = TranscriptionStatus::processing;
        entry->progress = 0.0;
        notifyEntry(entry);
        co_await _transcribeFile(entry);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ Error retranscribing file: %1").arg(describe(error)));
        entry->status = TranscriptionStatus::failed;
        if (self)
            notifyEntry(entry);
        failure = std::current_exception();
    }
    if (self && languageChanged) {
        _currentLanguage = previousLanguage;
        logLine(QStringLiteral("🌍 Restored language to: %1").arg(previousLanguage));
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TranscriptionService::dispose()
{
    releaseEngine();
    _isInitialized = false;
    _initCompleter.reset();
    logLine(QStringLiteral("✅ Transcription service cleanup complete"));
    _disposed = true;
}

} // namespace quenlith
