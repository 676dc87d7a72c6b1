/*
 * Runs a summary or translation of the selected file's transcript through the LlamaService,
 * keeping a draft per kind and file in the page state while it runs. Chunk and stage callbacks
 * update that draft, and update the tab's fields only while the tab shows that file (and, for a
 * translation, that language). When the run ends, the draft is taken out and either the result is
 * stored through AiResults, or a notice, a modelMissing signal or a message says why there is
 * none. Each step after a wait first checks that the page still exists.
 */
#include "AiTabRun.h"

#include "AiResults.h"
#include "core/DiagnosticLog.h"
#include "core/LanguageCatalogue.h"
#include "core/FileKey.h"
#include "services/LlamaService.h"
#include "services/TranscriptionService.h"
#include "services/async/CancelToken.h"
#include "store/RecordKeys.h"
#include "store/StoreNames.h"
#include "ui/review/TranscriptEditing.h"

#include <QPointer>

namespace quenlith::home {

namespace {

// Shared by every AiTabRun; only InFlight changes it.
int inFlight = 0;

// Scoped counter: run() holds one from its last early return until its coroutine frame ends, also
// when it ends early because the page went away.
struct InFlight {
    InFlight() { ++inFlight; }
    ~InFlight() { --inFlight; }
    InFlight(const InFlight &) = delete;
    InFlight &operator=(const InFlight &) = delete;
};

// Whether the tab of the shown file shows this run: its file is shown and,
// for a translation, in the language the run writes.
bool isShown(const HomePageState &state, AiKind kind, const QString &path, const AiDraft &draft)
{
    return state._selectedFilePath == path &&
           (kind == AiKind::summary || draft.language == state.transcriptionService().currentLanguage());
}

void setShownFields(HomePageState &state, AiKind kind, bool running, const QString &text)
{
    if (kind == AiKind::summary) {
        state._isGeneratingSummary = running;
        state._summaryText = text;
    } else {
        state._isTranslatingText = running;
        state._translationText = text;
    }
}

void grow(HomePageState &state, AiKind kind, const QString &path, const QString &text)
{
    const auto draft = state.aiDrafts(kind).find(path);
    if (draft == state.aiDrafts(kind).end())
        return;
    // True only for the chunk that brings the first words to a draft that had none.
    const bool first = draft->text.isEmpty() && !text.isEmpty();
    draft->text = text;
    const bool shown = isShown(state, kind, path, *draft);
    if (shown)
        setShownFields(state, kind, true, text);
    emit state.aiDraftChanged(path);
    if (first && shown)
        emit state.reviewChanged(); // the tab's actions apply from the first words on
}

// A translation's notice belongs to its language, as its text does.
QString noticeKey(AiKind kind, const QString &path, const QString &languageCode)
{
    // For path "/a.mp4": a summary gives "summary:/a.mp4", a translation into "fr" gives
    // "translation:fr:/a.mp4".
    return kind == AiKind::summary ? QStringLiteral("summary:") + path
                                   : QStringLiteral("translation:%1:%2").arg(languageCode, path);
}

void setStage(HomePageState &state, AiKind kind, const QString &path, const QString &stage)
{
    const auto draft = state.aiDrafts(kind).find(path);
    if (draft == state.aiDrafts(kind).end())
        return;
    draft->stage = stage;
    emit state.aiDraftChanged(path);
}

} // namespace

AiTabRun::AiTabRun(HomePageState &state, QObject *parent)
    : QObject(parent), _state(state), _language(state.transcriptionService().currentLanguage())
{
    // Another language: the Translation tab shows that language's translation
    // (or its run, or the offer to write one), not the one it showed.
    connect(&state, &HomePageState::choicesChanged, this, [this] {
        const QString language = _state.transcriptionService().currentLanguage();
        // choicesChanged also fires for other choices; only a change of language resets the
        // Translation tab.
        if (language == _language)
            return;
        _language = language;
        // Cleared first; followAiDrafts then fills the fields again if the selected file has a
        // draft in the new language.
        _state._translationText.reset();
        _state._isTranslatingText = false;
        _state.followAiDrafts(_state._selectedFilePath);
        emit _state.reviewChanged();
    });
}

int AiTabRun::runsInFlight()
{
    return inFlight;
}

void AiTabRun::cancel(AiKind kind, const QString &path)
{
    const auto draft = _state.aiDrafts(kind).constFind(path);
    // Nothing happens without a draft, without a token, or when it is already cancelled, so a
    // repeated press emits only once.
    if (draft == _state.aiDrafts(kind).cend() || !draft->cancel || draft->cancel->isCancelled())
        return;
    // The run sees this through the token; when it ends, run() drops whatever text it got.
    draft->cancel->cancel();
    emit _state.aiDraftChanged(path); // the button goes off until the run has stopped
}

AiTabRun::Notice AiTabRun::notice(AiKind kind, const QString &path, const QString &languageCode) const
{
    return _notices.value(noticeKey(kind, path, languageCode));
}

AiTabRun::Notice AiTabRun::endedWithoutText(AiKind kind, const QString &path, const QString &languageCode,
                                            bool cancelled) const
{
    const bool summary = kind == AiKind::summary;
    Notice notice;
    // failed is true only for a run that was not cancelled.
    notice.failed = !cancelled;
    if (cancelled)
        notice.text = summary ? QStringLiteral("Summary cancelled.") : QStringLiteral("Translation cancelled.");
    else
        notice.text = _state.llamaService().errorMessage().value_or(
            summary ? QStringLiteral("Error generating summary: the model gave no summary")
                    : QStringLiteral("Error translating: the model gave no translation"));
    const QString key = getFileKey(path);
    // storedText counts an empty stored text as absent, so an empty record does not add the "kept"
    // line.
    const bool kept = summary ? _state.storedText(StoreNames::kSummaries, RecordKeys::summary(key)).has_value()
                              : _state.storedText(StoreNames::kTranslations, RecordKeys::translation(key, languageCode))
                                    .has_value();
    if (kept)
        notice.text += summary ? QStringLiteral("\nThe earlier summary is kept.")
                               : QStringLiteral("\nThe earlier translation is kept.");
    return notice;
}

QCoro::Task<> AiTabRun::_generateSummary(QString transcript)
{
    co_await run(AiKind::summary, std::move(transcript));
}

QCoro::Task<> AiTabRun::_translateTranscript(QString transcript)
{
    co_await run(AiKind::translation, std::move(transcript));
}

QCoro::Task<> AiTabRun::regenerateSummary()
{
    // Without a selected file this returns silently, with no message.
    if (!_state._selectedFilePath)
        co_return;
    const std::optional<QString> transcript =
        review::TranscriptEditing::_getTranscriptionSync(_state, *_state._selectedFilePath);
    // A missing transcript becomes an empty one, which run() answers with "No transcription
    // available".
    co_await run(AiKind::summary, transcript.value_or(QString()));
}

QCoro::Task<> AiTabRun::run(AiKind kind, QString transcript)
{
    const bool summary = kind == AiKind::summary;
    // Only whitespace counts as no transcript as well.
    if (transcript.trimmed().isEmpty()) {
        _state._showMessage(QStringLiteral("No transcription available"));
        co_return;
    }
    if (!_state._selectedFilePath)
        co_return;
    // The path is fixed here, so the result goes to this file even if the selection moves during
    // the run.
    const QString path = *_state._selectedFilePath;
    // An existing draft means a run of this kind for this file has not ended; a second one is
    // refused.
    if (_state.aiDrafts(kind).contains(path)) {
        _state._showMessage(summary ? QStringLiteral("A summary of this file is still being written.")
                                    : QStringLiteral("A translation of this file is still being written."));
        co_return;
    }
    // Counted only from here, after the checks that return without starting a run.
    const InFlight counted;
    // The language is fixed at the start. The draft, the notice key and the stored result all use
    // it, even if the user picks another language meanwhile.
    const QString code = _state.transcriptionService().currentLanguage();
    const QString language = languageNameOrEnglish(code);
    if (summary)
        logLine(QStringLiteral("🚀 Summarizing in language: %1").arg(language));
    const auto cancel = std::make_shared<CancelToken>();
    // A summary draft carries no language; isShown ignores the language for summaries.
    _state.aiDrafts(kind).insert(path, AiDraft{summary ? QString() : code, {}, {}, cancel});
    // Starting a run clears the notice its tab showed for this file and language.
    _notices.remove(noticeKey(kind, path, code));
    setShownFields(_state, kind, true, QString());
    emit _state.fileActivityChanged(path);
    emit _state.reviewChanged();

    // The page (and its service) may go while the run waits: every callback
    // and every step after a wait goes through this guard.
    QPointer<HomePageState> page(&_state);
    QPointer<AiTabRun> self(this);
    LlamaService *llama = &_state.llamaService();
    // The server is asked only when the model is not already known to be there.
    bool available = llama->isModelAvailable();
    if (!available) {
        available = co_await llama->checkModelAvailability();
        if (!page)
            co_return;
    }
    std::optional<QString> result;
    if (available) {
        // The callbacks capture the guard, not the state, since they may be called after the page
        // has gone.
        const LlamaService::ChunkCallback onChunk = [page, kind, path](const QString &soFar) {
            if (page)
                grow(*page, kind, path, soFar);
        };
        const LlamaService::StageCallback onStage = [page, kind, path](const QString &stage) {
            if (page)
                setStage(*page, kind, path, stage);
        };
        if (summary)
            result = co_await llama->generateSummary(transcript, language, onChunk, onStage, cancel);
        else
            result = co_await llama->translateTranscript(transcript, language, onChunk, onStage, cancel);
        if (!page)
            co_return;
    }

    HomePageState &state = *page;
    // take() removes the draft. From here on, hasAiDraft() is false for this path unless the other
    // kind still runs.
    const AiDraft draft = state.aiDrafts(kind).take(path);
    // A cancelled run keeps nothing of what it wrote, even when it ended first.
    if (cancel->isCancelled())
        result.reset();
    // Checked with the taken draft's language, so a translation tab now showing another language
    // is left alone.
    if (isShown(state, kind, path, draft))
        setShownFields(state, kind, false, result.value_or(QString()));
    // An empty result counts as no result.
    if (result && !result->isEmpty()) {
        if (summary)
            AiResults::storeSummary(state, path, *result, code);
        else
            AiResults::storeTranslation(state, path, *result, code);
    } else if (!available && !cancel->isCancelled()) {
        // self is checked apart from page: the AiTabRun may go while the page stays.
        if (self)
            emit self->modelMissing(kind);
    } else {
        // The earlier text shows again; the tab says why the new one is not there.
        if (self)
            self->_notices.insert(noticeKey(kind, path, code),
                                  self->endedWithoutText(kind, path, code, cancel->isCancelled()));
        // A failed run also shows the service's error as an error message. A cancelled run does
        // not.
        if (const std::optional<QString> error = llama->errorMessage(); error && !cancel->isCancelled())
            state._showMessage(*error, true);
    }
    emit state.fileActivityChanged(path);
    emit state.reviewChanged();
}

} // namespace quenlith::home
