#include "TranscriptionService.h"

#include "BuildSettings.h"
#include "core/ChunkPlan.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "core/FileKey.h"
#include "core/SegmentRecord.h"
#include "platform/Platform.h"
#include "services/audio/MediaDurations.h"
#include "services/audio/TemporaryAudio.h"
#include "services/speakers/SpeakerLabelling.h"
#include "services/records/FileFacts.h"
#include "services/records/Records.h"
#include "services/records/TranscriptRecords.h"
#include "ChunkedTranscription.h"
#include "SinglePassTranscription.h"
#include "TranscriptWriter.h"
#include "TranscriptionFailure.h"

#include <QCoroTimer>
#include <QFileInfo>
#include <QLocale>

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
    _writer = new TranscriptWriter(_records, _autoSave, this);
    const auto stopRequested = [this] { return _stopRequested; };
    _chunks = new ChunkedTranscription({*_host, _records, _autoSave, *_writer, [this] { return _getTempDirectory(); },
                                        [this](const QString &text) { statusMessage(text); }, stopRequested,
                                        _options.chunkIsolationDelay},
                                       this);
    _singlePass = new SinglePassTranscription(
        {*_host, _autoSave, *_writer, [this] { return _getTempAudioPath(); }, stopRequested}, this);
    // A labelled transcript is remembered as the run's result was.
    _speakers = new SpeakerLabelling({_records, [this] { return _getTempDirectory(); }, stopRequested,
                                      [this](const QString &path, const QString &text) { _results->setText(path, text); },
                                      _options.speakerPartSeconds},
                                     this);
    _speakerModels = new SpeakerModelDownload(_options.speakerModels, this);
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

QCoro::Task<> TranscriptionService::_transcribeFile(std::shared_ptr<VideoFile> entry)
{
    QPointer<TranscriptionService> self(this);
    const EngineHost::RunScope run(*_host);
    _queue->setStatus(entry, TranscriptionStatus::processing);
    _queue->setProgress(entry, 0.0);
    try {
        if (!QFileInfo::exists(entry->file))
            throw TranscriptionError(TranscriptionError::Cause::MediaMissing,
                                     QStringLiteral("Input file does not exist: %1").arg(entry->file));
        // A file listed before its length was measured (handed over in
        // thousands): measured now, since the length decides the chunks.
        if (!entry->duration) {
            std::optional<double> duration;
            if (_records.fileFacts().isOpen())
                duration = co_await MediaDurations::durationFor(entry->file, _records.fileFacts());
            else
                duration = co_await MediaDurations::measure(entry->file);
            if (!self)
                co_return;
            _queue->setDuration(entry, duration);
        }
        auto onProgress = [self, entry](double p) {
            if (self)
                self->_queue->setProgress(entry, p);
        };
        // The length decides: one engine run, or 20-minute chunks with a resume point after each.
        TranscribedText result;
        if (entry->duration && *entry->duration > ChunkPlan::kChunkedAboveSeconds)
            result = co_await _transcribeInChunks(entry, onProgress);
        else
            result = co_await _singlePass->transcribe(entry->file, onProgress, entry);
        if (!self)
            co_return;
        finishEntry(entry, result);
        co_await labelSpeakers(entry);
    } catch (const std::exception &error) {
        if (isStop(error)) {
            if (self)
                endStopped(entry);
            co_return;
        }
        logLine(QStringLiteral("❌ Error transcribing %1: %2").arg(entry->name(), describe(error)));
        if (self)
            _queue->setStatus(entry, TranscriptionStatus::failed, failureReason(error));
    }
}

void TranscriptionService::endStopped(const std::shared_ptr<VideoFile> &entry)
{
    // Back to where it was before the run: nothing of it is stored.
    logLine(QStringLiteral("⏹️ Stopped: %1").arg(entry->name()));
    _queue->setProgress(entry, 0.0);
    _queue->setStatus(entry, TranscriptionStatus::pending);
}

void TranscriptionService::requestStop()
{
    if (_stopRequested)
        return;
    _stopRequested = true;
    logLine(QStringLiteral("⏹️ Stop requested: the current file is ended, the rest stay as they are"));
    _singlePass->interrupt();
    _speakers->interrupt();
    _speakerModels->cancel();
    _host->cancelRecognition();
}

void TranscriptionService::clearStopRequest()
{
    _stopRequested = false;
}

// Completes an entry from its run's result: the formatted text in the cache,
// the text with its typed segments in the transcriptions store, the language
// in file_metadata, then progress 1.0 and `completed`. Fails when the run
// gave no text.
void TranscriptionService::finishEntry(const std::shared_ptr<VideoFile> &entry, const TranscribedText &result)
{
    if (result.body.isEmpty())
        throw TranscriptionError(TranscriptionError::Cause::NoSpeech, QStringLiteral("Transcription returned no results"));
    const QString stored = TranscriptWriter::withHeading(result.body, entry->name());
    _results->setText(entry->file, stored);
    // Lines of chunks an earlier version kept without their segments get
    // the time of their markers.
    const Segments segments =
        result.segments.isEmpty() ? Segments() : SegmentRecord::alignedTo(result.segments, stored);
    _records.transcripts().put(entry->file, stored, segments);
    forgetChunkRecords(entry->file);
    if (_records.isOpen(RecordKind::FileFacts)) {
        try {
            _records.fileFacts().putLanguage(entry->file, _host->currentLanguage());
            _records.fileFacts().setCorrected(entry->file, false); // the engine's text again
        } catch (const std::exception &error) {
            logLine(QStringLiteral("⚠️ Could not store the transcript language: %1").arg(describe(error)));
        }
    }
    _queue->setProgress(entry, 1.0);
    _queue->setStatus(entry, TranscriptionStatus::completed);
}

QCoro::Task<> TranscriptionService::labelSpeakers(std::shared_ptr<VideoFile> entry)
{
    if (_speakerChoice.mode == SpeakerChoice::Mode::Off)
        co_return;
    QPointer<TranscriptionService> self(this);
    if (_speakerChoice.mode == SpeakerChoice::Mode::Automatic) {
        const QString missing = co_await speakerModelsReady();
        if (!self)
            co_return;
        if (!missing.isEmpty()) {
            statusMessage(missing);
            emit speakersMissing(entry->file, missing);
            co_return;
        }
    }
    statusMessage(tr("Labelling the speakers of %1…").arg(entry->name()));
    const double duration = entry->duration.value_or(0.0);
    const SpeakerLabelling::Outcome outcome = co_await _speakers->label(entry->file, duration, _speakerChoice);
    if (!self)
        co_return;
    switch (outcome.kind) {
    case SpeakerLabelling::Outcome::Kind::Labelled:
        statusMessage(tr("%n speaker(s) in %1", "", outcome.speakers).arg(entry->name()));
        break;
    case SpeakerLabelling::Outcome::Kind::Stopped:
        // Kept part by part: transcribing the file again goes on where this stopped.
        break;
    default:
        statusMessage(outcome.reason);
        emit speakersMissing(entry->file, outcome.reason);
        break;
    }
}

QCoro::Task<QString> TranscriptionService::speakerModelsReady()
{
    if (_speakerModels->isComplete())
        co_return QString();
    statusMessage(tr("Downloading the speaker models (%1)…")
                      .arg(QLocale().formattedDataSize(_speakerModels->totalBytes(), 0, QLocale::DataSizeSIFormat)));
    QString reason;
    try {
        co_await _speakerModels->downloadMissing();
    } catch (const std::exception &error) {
        reason = tr("The speakers were not labelled: the speaker models could not be downloaded (%1)").arg(describe(error));
    }
    co_return reason;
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

QCoro::Task<> TranscriptionService::transcribeSingleFile(QString path, QString language)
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
}

} // namespace quenlith
