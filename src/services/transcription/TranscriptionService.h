#pragma once

#include "EngineHost.h"
#include "MediaQueue.h"
#include "ResultCache.h"
#include "TranscribedText.h"
#include "core/SpeakerChoice.h"
#include "services/speakers/SpeakerModelDownload.h"
#include "core/SpeechModel.h"
#include "engine/SpeechEngine.h"
#include "services/transcription/AutoSaveJournal.h"
#include "services/transcription/VideoFile.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace quenlith {

class ChunkedTranscription;
class SinglePassTranscription;
class SpeakerLabelling;
class TranscriptWriter;
class Records;

// Speech recognition of media files, from the queue to the stored
// transcript. The queue (MediaQueue), the engine with its model and language
// (EngineHost) and the results (ResultCache) are objects of their own that
// the views ask and listen to; this class runs the per-file pipeline, in one
// pass (SinglePassTranscription) or, for a long recording, in chunks
// (ChunkedTranscription), and their crash recovery; when the person asks
// for it, the speakers of each stored transcript are labelled after it
// (SpeakerLabelling).
// Lives on the UI thread.
class TranscriptionService : public QObject {
    Q_OBJECT
public:
    // The engine host's options (model repository, engine factory, limits
    // and delays), and the pause between the chunks of a long recording.
    struct Options : EngineHost::Options {
        // After a failed chunk, the time the ended worker is given before the next chunk.
        std::chrono::milliseconds chunkIsolationDelay = std::chrono::seconds(2);
        // A recording's speakers are labelled this many seconds of it at a time.
        double speakerPartSeconds = 1200.0;
        // Where the speaker models come from, fetched the first time Automatic needs them.
        SpeakerModelDownload::Options speakerModels;
    };
    static Options defaultOptions();

    explicit TranscriptionService(Records &records, Options options = defaultOptions(), QObject *parent = nullptr);
    ~TranscriptionService() override;

    MediaQueue &mediaQueue() const { return *_queue; }
    EngineHost &engineHost() const { return *_host; }
    ResultCache &results() const { return *_results; }
    // The speaker models Automatic labelling needs, and their download.
    SpeakerModelDownload &speakerModels() const { return *_speakerModels; }

    // The queue. A file is transcribed with the engine host's model, in `language`.
    QCoro::Task<> transcribeSingleFile(QString path, QString language);
    void addToQueue(const QList<std::shared_ptr<VideoFile>> &files);
    void removeFileFromQueue(const QString &path);
    void clearQueue();
    void clearCache();
    QList<std::shared_ptr<VideoFile>> queue() const { return _queue->entries(); }
    int completedFiles() const { return _queue->completedFiles(); }
    std::optional<QString> getTranscriptionFromCache(const QString &path) const;
    // A transcript the user corrected and stored: the in-memory copy follows
    // it (the stored segments follow it in TranscriptRecords).
    void rememberEditedTranscript(const QString &path, const QString &text);

    // Whether and how the speakers of each transcript are labelled once it
    // is stored (Off: not at all, the transcript exactly as without).
    void setSpeakerChoice(SpeakerChoice choice) { _speakerChoice = choice; }
    SpeakerChoice speakerChoice() const { return _speakerChoice; }

    // Stopping: the file being transcribed is ended at once (its engine run
    // and FFmpeg killed, nothing stored, its temporary audio removed) and
    // goes back to pending; a batch starts no further file. Stays asked
    // until clearStopRequest (a new batch).
    void requestStop();
    bool isStopRequested() const { return _stopRequested; }
    void clearStopRequest();

    // Crash recovery and resumption of chunked runs.
    QCoro::Task<std::optional<int>> getLastSuccessfulChunk(QString path);
    QCoro::Task<> resumeChunkedTranscription(QString path, int chunkNumber);

    void dispose();

    // Short texts for the status bar.
    std::function<void(const QString &)> onStatusMessage;

signals:
    // The engine's preparation, readiness, model or language changed.
    void engineChanged();
    // A model download started, moved on or ended.
    void downloadChanged();
    // A transcript was stored without the speaker labels asked for; `reason` is for the person.
    void speakersMissing(const QString &path, const QString &reason);

private:
    void statusMessage(const QString &text);

    QCoro::Task<> _recoverFromCrash();

    // Folders.
    QString _getTempDirectory();
    QString _getTempAudioPath();

    // A file from the queue: status and progress on its entry, then the stored transcript.
    QCoro::Task<> _transcribeFile(std::shared_ptr<VideoFile> entry);
    // A recording too long for one engine run: the preparation every file
    // gets (a file without audio fails there as in one pass), then its chunks.
    QCoro::Task<TranscribedText> _transcribeInChunks(std::shared_ptr<VideoFile> entry,
                                                     std::function<void(double)> onProgress);
    void finishEntry(const std::shared_ptr<VideoFile> &entry, const TranscribedText &result);
    // After the transcript is stored: its speakers, as the speaker choice says.
    QCoro::Task<> labelSpeakers(std::shared_ptr<VideoFile> entry);
    // The speaker models, downloaded when Automatic needs them and they are
    // missing; the reason when they could not be.
    QCoro::Task<QString> speakerModelsReady();
    void endStopped(const std::shared_ptr<VideoFile> &entry);
    // Removes a file's chunk records once its whole transcript is stored.
    void forgetChunkRecords(const QString &path);

    Records &_records;
    Options _options;
    EngineHost *_host;
    MediaQueue *_queue;
    std::unique_ptr<ResultCache> _results;
    AutoSaveJournal _autoSave;

    TranscriptWriter *_writer;
    ChunkedTranscription *_chunks;
    SinglePassTranscription *_singlePass;
    SpeakerLabelling *_speakers;
    SpeakerModelDownload *_speakerModels;
    SpeakerChoice _speakerChoice;

    QString _tempDirectory;
    bool _stopRequested = false;
};

} // namespace quenlith
