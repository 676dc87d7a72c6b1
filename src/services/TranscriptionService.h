#pragma once

#include "AutoSaveJournal.h"
#include "ModelFiles.h"
#include "async/AsyncMutex.h"
#include "async/SharedOutcome.h"
#include "core/SpeechModel.h"
#include "core/SubRip.h"
#include "engine/SpeechEngine.h"
#include "models/VideoFile.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace quenlith {

class ModelDownloader;
class RecordStore;
class StoreRegistry;

// Owns speech recognition: the queue of media files, the selected model and
// language, the engine handle and its preparation, model downloads, the
// per-file pipeline from media file to stored transcript, and the caches.
// Lives on the UI thread; every visible change emits changed().
class TranscriptionService : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Folder of the model repository that serves ggml-<file>.bin.
        QUrl modelBaseUrl;
        // Published SHA-1 per model name; a download must match it.
        QMap<QString, QString> modelSha1;
        // A download that receives nothing for this long fails with a timeout.
        std::chrono::milliseconds downloadStallLimit = std::chrono::seconds(60);
        // Creates engine handles; defaults to quenlith-engine worker processes.
        std::shared_ptr<SpeechEngineFactory> engineFactory;
        // How long a preparation of the engine may take.
        std::chrono::milliseconds preparationLimit = std::chrono::seconds(30);
    };
    static Options defaultOptions();

    explicit TranscriptionService(StoreRegistry &stores, Options options = defaultOptions(),
                                  QObject *parent = nullptr);
    ~TranscriptionService() override;

    // Preparation of the engine and model choice.
    QCoro::Task<> initialize();
    QCoro::Task<> changeModel(SpeechModel model);
    void changeLanguage(const QString &code);
    // Precise timestamps: the engine times each segment of about 80
    // characters from the speech, instead of giving one per 30-second window.
    // Off by default; taken by the next file (or chunk) that starts.
    void setPreciseTimestamps(bool precise) { _preciseTimestamps = precise; }
    bool preciseTimestamps() const { return _preciseTimestamps; }

    // The queue.
    QCoro::Task<> transcribeSingleFile(QString path, QString language, SpeechModel model);
    void addToQueue(const QList<std::shared_ptr<VideoFile>> &files);
    void removeFileFromQueue(const QString &path);
    void clearQueue();
    void clearCache();
    QList<std::shared_ptr<VideoFile>> queue() const { return _queue; }
    int completedFiles() const;
    std::optional<QString> getTranscriptionFromCache(const QString &path) const;
    // A transcript the user corrected and stored: the in-memory copy follows
    // it, and the engine's raw result of the file is forgotten, so exports
    // are made from the corrected text and not from the old segments.
    void rememberEditedTranscript(const QString &path, const QString &text);

    // Crash recovery and resumption of chunked runs.
    QCoro::Task<std::optional<int>> getLastSuccessfulChunk(QString path);
    QCoro::Task<> resumeChunkedTranscription(QString path, int chunkNumber);

    // Model files.
    QCoro::Task<bool> ensureModelExists();
    void cancelModelDownload();

    // Export texts: SubRip subtitles (readable cues unless one cue per line
    // is asked for) and plain text without time markers.
    QString generateSRT(const QString &path, std::optional<QJsonObject> rawResult, QString text,
                        SubRip::CueLayout layout = SubRip::CueLayout::readable);
    QString generateCleanTXT(const QString &path);
    static QString _generateSRTFromText(const QString &text, SubRip::CueLayout layout = SubRip::CueLayout::readable);
    static QString _generateSRTFromSegments(const QVariantList &segments,
                                            SubRip::CueLayout layout = SubRip::CueLayout::readable);
    static QString _formatSRTTime(double seconds);

    void dispose();

    bool isInitialized() const { return _isInitialized; }
    bool isReady() const { return _isReady; }
    bool hasEngine() const { return bool(_engine); }
    SpeechModel currentModel() const { return _currentModel; }
    QString currentLanguage() const { return _currentLanguage; }
    bool isDownloadingModel() const;
    double downloadProgress() const;
    qint64 downloadedBytes() const;
    qint64 downloadTotalBytes() const;
    std::optional<QString> modelPath() const { return _modelPath; }

    // Short texts for the status bar.
    std::function<void(const QString &)> onStatusMessage;

    // The engine's last raw result per media path, shared by all services of the process.
    static QHash<QString, std::optional<QJsonObject>> &_rawResultsCache();

signals:
    void changed();
    // Finer announcements beside changed(), for views of the queue that
    // update row by row: one entry's status, progress or resume flag changed;
    // entries were appended; one was removed; the queue was emptied.
    void entryChanged(const std::shared_ptr<quenlith::VideoFile> &entry);
    void entriesAdded(const QList<std::shared_ptr<quenlith::VideoFile>> &entries);
    void entryRemoved(const QString &path);
    void queueCleared();

private:
    void notifyListeners();
    // changed() and entryChanged() for a change of one queue entry.
    void notifyEntry(const std::shared_ptr<VideoFile> &entry);
    void statusMessage(const QString &text);

    // Preparation.
    QCoro::Task<> _initializeBody();
    QCoro::Task<> _initializeWithTimeout();
    // Drops the engine handle (a worker ends once nothing uses it) and clears `_isReady`.
    void releaseEngine();
    QCoro::Task<> _recoverFromCrash();
    // Waits until no transcription and no preparation runs, so that a model
    // change never swaps the engine under them.
    QCoro::Task<> waitUntilIdleForModelChange(SpeechModel model);

    // Folders.
    QString _getTempDirectory();
    QString _getTempAudioPath();

    // The pipeline.
    QCoro::Task<> _transcribeFile(std::shared_ptr<VideoFile> entry);
    QCoro::Task<QJsonObject> _performTranscription(QString path, std::function<void(double)> onProgress,
                                                   std::shared_ptr<VideoFile> entry);
    QCoro::Task<QJsonObject> _performChunkedTranscription(QString sourcePath, QString filePath,
                                                          std::function<void(double)> onProgress, double duration);
    QCoro::Task<QString> _extractAudioToWav(QString inputPath);
    QCoro::Task<QString> _extractAudioChunk(QString sourcePath, int index, double start, double end);
    QCoro::Task<std::optional<QJsonObject>> recogniseWithClassification(QString wavPath);
    SegmentTiming segmentTiming() const
    {
        return _preciseTimestamps ? SegmentTiming::precise : SegmentTiming::perWindow;
    }
    QCoro::Task<> finishEntry(std::shared_ptr<VideoFile> entry, QJsonObject result);
    // Removes a file's chunk records once its whole transcript is stored.
    void forgetChunkRecords(const QString &fileKey);

    // Counts the transcriptions under way; a model change waits until none runs.
    class RunScope {
    public:
        explicit RunScope(TranscriptionService &service);
        ~RunScope();
        RunScope(const RunScope &) = delete;
        RunScope &operator=(const RunScope &) = delete;

    private:
        QPointer<TranscriptionService> _service;
    };

    // Formatting.
    static QString _formatTimestamp(double seconds);
    static QJsonArray _extractSegmentsFromResult(const std::optional<QJsonObject> &result);
    static double _getLastSegmentTime(const QJsonArray &segments);
    QCoro::Task<QString> _formatFromNativeSegments(QJsonArray segments, double totalSeconds);
    QCoro::Task<QString> _formatFromNativeSegmentsIncremental(QJsonArray segments, QString mediaPath,
                                                              double totalSeconds);
    static QString _formatTranscription(const QString &body, const QString &name);

    // Fallback segmentation.
    QCoro::Task<QString> _processTranscriptionWithSmartSegments(QString text, QString bridgePath,
                                                                std::shared_ptr<VideoFile> entry);
    QCoro::Task<double> _getAudioStartOffset(QString audioPath);

    RecordStore &_transcriptionBox() const;
    std::shared_ptr<VideoFile> findInQueue(const QString &path) const;

    StoreRegistry &_stores;
    Options _options;
    ModelFiles _modelFiles;
    ModelDownloader *_downloader = nullptr;
    AutoSaveJournal _autoSave;

    std::shared_ptr<SpeechEngine> _engine;
    bool _isInitialized = false;
    bool _isReady = false;
    SpeechModel _currentModel = kDefaultSpeechModel;
    QString _currentLanguage = QStringLiteral("en");
    bool _preciseTimestamps = false;
    std::optional<QString> _modelPath;
    // Bumped when a preparation runs out of time: an engine it brings later is dropped.
    int _preparationGeneration = 0;

    QList<std::shared_ptr<VideoFile>> _queue;
    QHash<QString, QString> _transcriptionCache;
    QHash<QString, QJsonObject> _rawResults;
    // File keys of the chunked runs under way: their marks are not crashes.
    QSet<QString> _liveChunkedRuns;
    int _runsInProgress = 0;
    std::shared_ptr<SharedOutcome> _runsEnded;

    AsyncMutex _initLock;
    AsyncMutex _modelLock;
    std::shared_ptr<SharedOutcome> _initCompleter;

    QTimer _progressTimer;
    double _simulatedProgress = 0.0;
    std::function<void(double)> _progressTarget;

    QString _tempDirectory;
    bool _disposed = false;
};

} // namespace quenlith
