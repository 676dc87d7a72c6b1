#pragma once

#include "services/models/ModelFiles.h"
#include "services/async/AsyncMutex.h"
#include "services/async/SharedOutcome.h"
#include "core/SpeechModel.h"
#include "engine/SpeechEngine.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quenlith {

class CompactModels;
class ModelDownloader;

// The speech engine of the application: the chosen model and language, the
// engine's preparation (with its time limit), model changes between runs,
// the model file and its download. Runs count themselves here, so that a
// model change never swaps the engine under a run.
class EngineHost : public QObject {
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
        // Time the ended worker is given to go before its successor starts.
        std::chrono::milliseconds releaseDelay = std::chrono::seconds(1);
        // How long to wait for a running model download before preparing.
        std::chrono::milliseconds downloadWaitLimit = std::chrono::minutes(5);
    };

    explicit EngineHost(Options options, QObject *parent = nullptr);
    ~EngineHost() override;

    // Prepares the engine for the current model (once; concurrent calls wait
    // for the same preparation). `afterPreparation` runs inside it, once the
    // engine is up (the service's crash recovery).
    QCoro::Task<> initialize();
    QCoro::Task<> changeModel(SpeechModel model);
    // Validated; throws for a language the engine does not know.
    void changeLanguage(const QString &code);
    // For one run only: no announcement, the caller restores the language.
    void setRunLanguage(const QString &code) { _currentLanguage = code; }
    void setPreciseTimestamps(bool precise) { _preciseTimestamps = precise; }
    bool preciseTimestamps() const { return _preciseTimestamps; }
    SegmentTiming segmentTiming() const
    {
        return _preciseTimestamps ? SegmentTiming::precise : SegmentTiming::perWindow;
    }
    // Greedy decoding instead of beam search (off by default).
    void setFastDecoding(bool fast) { _fastDecoding = fast; }
    bool fastDecoding() const { return _fastDecoding; }
    // The words to expect in the next recordings (see Decoding::wordsToExpect).
    void setWordsToExpect(const QString &words) { _wordsToExpect = words; }
    Decoding decoding() const { return Decoding{segmentTiming(), _fastDecoding, _wordsToExpect}; }
    // Long silences taken out before recognition (on by default).
    void setSkipSilence(bool skip) { _skipSilence = skip; }
    bool skipsSilence() const { return _skipSilence; }

    // One more engine start without the waiting of initialize(): after a
    // failed chunk, the same preparation again.
    QCoro::Task<> prepareEngine();
    // Drops the engine handle (a worker ends once nothing uses it); not ready afterwards.
    void releaseEngine();
    // Ends the recognition the engine is running, if any (the engine is gone with it).
    void cancelRecognition();
    // Waits the release delay (the old worker goes first); false when this host went meanwhile.
    QCoro::Task<bool> pauseAfterRelease();

    QCoro::Task<bool> ensureModelExists();
    // Downloads the current model again; for a model that failed its check.
    QCoro::Task<> downloadModelAgain();
    // The current model's address in the model repository, and the folder it goes to.
    QUrl modelUrl() const;
    QString modelFolder();
    // The current model from a file the person chose, checked as a download
    // is (throws a Failure saying why it was refused).
    QCoro::Task<> installModelFile(QString source);
    QCoro::Task<bool> isModelIntact();
    void cancelModelDownload();

    void dispose();

    std::shared_ptr<SpeechEngine> engine() const { return _engine; }
    bool isInitialized() const { return _isInitialized; }
    bool isReady() const { return _isReady; }
    SpeechModel currentModel() const { return _currentModel; }
    QString currentLanguage() const { return _currentLanguage; }
    std::optional<QString> modelPath() const { return _modelPath; }
    bool isDownloadingModel() const;
    // Whether a model's file is in the model folder at its full size (not
    // whether it is intact: that is checked before it is used).
    bool isModelOnDisk(SpeechModel model) const;
    bool isMakingCompactCopy() const;
    // Ends when no compact copy of a model is being made.
    QCoro::Task<> compactCopiesMade();
    double downloadProgress() const;
    qint64 downloadedBytes() const;
    qint64 downloadTotalBytes() const;
    // Why a model file placed by hand was moved aside for the download; empty when none was.
    QString setAsideNotice() const;

    std::function<QCoro::Task<>()> afterPreparation;
    // Short texts for the status bar.
    std::function<void(const QString &)> onStatusMessage;

    // Counts the transcriptions under way; a model change waits until none runs.
    class RunScope {
    public:
        explicit RunScope(EngineHost &host);
        ~RunScope();
        RunScope(const RunScope &) = delete;
        RunScope &operator=(const RunScope &) = delete;

    private:
        QPointer<EngineHost> _host;
    };

signals:
    // Preparation, readiness, model or language changed.
    void stateChanged();
    // A model download started, moved on or ended.
    void downloadChanged();

private:
    QCoro::Task<> initializeBody();
    QCoro::Task<> waitUntilIdleForModelChange(SpeechModel model);
    void announce();
    void statusMessage(const QString &text);

    Options _options;
    mutable ModelFiles _modelFiles; // caches its folders on first use
    CompactModels *_compact;
    ModelDownloader *_downloader = nullptr;

    std::shared_ptr<SpeechEngine> _engine;
    bool _isInitialized = false;
    bool _isReady = false;
    SpeechModel _currentModel = kDefaultSpeechModel;
    QString _currentLanguage = QStringLiteral("en");
    bool _preciseTimestamps = false;
    bool _fastDecoding = false;
    QString _wordsToExpect;
    bool _skipSilence = true;
    std::optional<QString> _modelPath;
    // Bumped when a preparation runs out of time: an engine it brings later is dropped.
    int _preparationGeneration = 0;

    int _runsInProgress = 0;
    std::shared_ptr<SharedOutcome> _runsEnded;
    AsyncMutex _initLock;
    AsyncMutex _modelLock;
    std::shared_ptr<SharedOutcome> _initCompleter;
    bool _disposed = false;
};

} // namespace quenlith
