#include "AiBatchRun.h"

#include "AiResults.h"
#include "StatusMarks.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "core/FileKey.h"
#include "core/LanguageCatalogue.h"
#include "platform/Platform.h"
#include "services/LlamaService.h"
#include "services/TranscriptionService.h"
#include "store/StoreNames.h"
#include "store/StoreRegistry.h"

#include <QFileInfo>
#include <QPointer>

namespace quenlith::home {

AiBatchRun::AiBatchRun(HomePageState &state, QObject *parent) : QObject(parent), _state(state) {}

QCoro::Task<> AiBatchRun::_startBatchSummarization()
{
    co_await run(AiKind::summary);
}

QCoro::Task<> AiBatchRun::_startBatchTranslation()
{
    co_await run(AiKind::translation);
}

QString AiBatchRun::_readTranscription(HomePageState &state, const QString &path)
{
    std::optional<QString> text;
    try {
        text = state.transcriptionService().getTranscriptionFromCache(path);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("Error reading transcription: %1").arg(describe(error)));
        throw Failure(QStringLiteral("could not read the transcription of %1: %2").arg(path, describe(error)));
    }
    if (!text || text->trimmed().isEmpty()) {
        logLine(QStringLiteral("Error reading transcription: none for %1").arg(path));
        throw Failure(QStringLiteral("no transcription found for %1").arg(path));
    }
    return *text;
}

QCoro::Task<std::optional<QStringList>> AiBatchRun::withoutExisting(AiKind kind, QStringList ready, QString languageCode)
{
    const bool summary = kind == AiKind::summary;
    QStringList existing;
    for (const QString &path : ready) {
        const QString key = getFileKey(path);
        if (summary ? StatusMarks::_isFileSummarized(_state.stores(), key)
                    : StatusMarks::_isFileTranslated(_state.stores(), key, languageCode))
            existing << path;
    }
    if (existing.isEmpty())
        co_return ready;
    QPointer<AiBatchRun> self(this);
    const QString what = summary ? QStringLiteral("a summary")
                                 : QStringLiteral("a %1 translation").arg(languageNameOrEnglish(languageCode));
    const QString text =
        existing.size() == 1
            ? QStringLiteral("One of the selected files already has %1. Running again replaces it, edits included.").arg(what)
            : QStringLiteral("%1 of the selected files already have %2. Running again replaces them, edits included.")
                  .arg(existing.size())
                  .arg(what);
    const QStringList buttons{QStringLiteral("Replace"), QStringLiteral("Skip Existing"), QStringLiteral("Cancel")};
    const std::optional<int> answer = co_await Platform::messageDialogs().question(
        summary ? QStringLiteral("⚠️ Replace Existing Summaries?") : QStringLiteral("⚠️ Replace Existing Translations?"),
        text, buttons);
    if (!self || !answer || *answer == 2)
        co_return std::nullopt;
    if (*answer == 0)
        co_return ready;
    for (const QString &path : existing)
        ready.removeAll(path);
    co_return ready;
}

QCoro::Task<> AiBatchRun::run(AiKind kind)
{
    const bool summary = kind == AiKind::summary;
    bool &running = summary ? _state._isBatchSummarizing : _state._isBatchTranslating;
    if (running)
        co_return; // the toolbar's button is off meanwhile
    if (_state._selectedFiles.isEmpty()) {
        _state._showMessage(QStringLiteral("No files selected."));
        co_return;
    }
    QPointer<HomePageState> page(&_state);
    QPointer<AiBatchRun> self(this);
    LlamaService *llama = &_state.llamaService();
    if (!llama->isModelAvailable()) {
        const bool available = co_await llama->checkModelAvailability();
        if (!page || !self)
            co_return;
        if (!available) {
            _state._showMessage(QStringLiteral("Llama model not available. Please install the model first."));
            co_return;
        }
    }
    QStringList ready;
    int notReady = 0;
    const RecordStore *transcriptions = _state.stores().find(StoreNames::kTranscriptions);
    for (const auto &entry : _state.transcriptionService().queue()) {
        if (!_state._selectedFiles.contains(entry->file))
            continue;
        if (entry->status == TranscriptionStatus::completed ||
            (transcriptions && transcriptions->containsKey(getFileKey(entry->file))))
            ready << entry->file;
        else
            ++notReady;
    }
    if (ready.isEmpty() && notReady == 0) {
        _state._showMessage(QStringLiteral("Selected files not found in queue."));
        co_return;
    }
    if (notReady > 0)
        _state._showMessage(summary ? QStringLiteral("Please transcribe %1 file(s) first to generate a summary.").arg(notReady)
                                    : QStringLiteral("Please transcribe %1 file(s) first to translate.").arg(notReady));
    if (ready.isEmpty())
        co_return;
    // The language is the one of the moment the run starts, for every file.
    const QString code = _state.transcriptionService().currentLanguage();
    const QString language = languageNameOrEnglish(code);
    const std::optional<QStringList> chosen = co_await withoutExisting(kind, ready, code);
    if (!page || !chosen)
        co_return;
    running = true;
    emit _state.aiChanged();
    QHash<QString, bool> &working = summary ? _state._summarizingFiles : _state._translatingFiles;
    working.clear();
    int successes = 0;
    int failures = 0;
    try {
        if (chosen->isEmpty())
            _state._showMessage(summary ? QStringLiteral("Every selected file already has a summary.")
                                        : QStringLiteral("Every selected file already has a translation."));
        for (const QString &path : *chosen) {
            const QString name = QFileInfo(path).fileName();
            working.insert(path, true);
            emit _state.fileActivityChanged(path);
            std::optional<QString> result;
            QString failure;
            try {
                const QString transcript = _readTranscription(_state, path);
                if (summary)
                    result = co_await llama->generateSummary(transcript, language);
                else
                    result = co_await llama->translateTranscript(transcript, language);
            } catch (const std::exception &error) {
                failure = describe(error);
            }
            if (!page)
                co_return;
            if (result && !result->isEmpty()) {
                ++successes;
                if (summary)
                    AiResults::storeSummary(_state, path, *result, code);
                else
                    AiResults::storeTranslation(_state, path, *result, code);
            } else {
                ++failures;
                if (!failure.isEmpty())
                    logLine((summary ? QStringLiteral("❌ Error summarizing %1: %2") : QStringLiteral("❌ Error translating %1: %2"))
                                .arg(name, failure));
                else
                    logLine((summary ? QStringLiteral("⚠️ Failed to generate summary for %1")
                                     : QStringLiteral("⚠️ Translation failed for %1"))
                                .arg(name));
            }
            working.remove(path);
            emit _state.fileActivityChanged(path);
        }
        if (!chosen->isEmpty()) {
            if (summary) {
                if (successes > 0)
                    _state._showMessage(QStringLiteral("Summarized %1 of %2 file(s)!").arg(successes).arg(chosen->size()));
                if (failures > 0)
                    _state._showMessage(QStringLiteral("Failed to summarize %1 file(s).").arg(failures), true);
            } else {
                QString message = QStringLiteral("Successfully translated %1 file(s)").arg(successes);
                if (failures > 0)
                    message += QStringLiteral(" (%1 failed)").arg(failures);
                _state._showMessage(message + QStringLiteral("!"), failures > 0);
            }
        }
    } catch (const std::exception &error) {
        logLine((summary ? QStringLiteral("❌ Error during batch summarization: %1")
                         : QStringLiteral("❌ Error during batch translation: %1"))
                    .arg(describe(error)));
        if (summary)
            _state._showMessage(QStringLiteral("Error summarizing files: %1").arg(describe(error)), true);
    }
    const QStringList left = working.keys();
    working.clear();
    running = false;
    for (const QString &path : left)
        emit _state.fileActivityChanged(path);
    emit _state.aiChanged();
}

} // namespace quenlith::home
