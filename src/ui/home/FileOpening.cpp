/*
 * Loads a file into the review pane. It first asks before leaving an unsaved edit of another file.
 * It then resets the AI tab fields for a new file, fills them from the stored texts and any
 * running drafts, and sets the viewed language and model for a transcribed or finished file. A
 * player holding another file is released, and the file is selected last, so listeners of
 * reviewChanged see the filled state.
 */
#include "FileOpening.h"

#include "HomePageState.h"
#include "PageActions.h"
#include "StatusMarks.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "core/FileKey.h"
#include "core/SpeechModel.h"
#include "services/TranscriptionService.h"
#include "store/RecordKeys.h"
#include "store/StoreAccessors.h"
#include "store/StoreNames.h"
#include "ui/review/PlaybackController.h"
#include "ui/review/TranscriptEditing.h"

#include <QFileInfo>

namespace quenlith::home::FileOpening {

QCoro::Task<> openFile(HomePageState &state, PageActions &actions, QString path)
{
    if (state._isEditing && state._editingPath != path) {
        // False also when the page went away during the question.
        const bool leave = co_await actions.editing.confirmLeaving();
        if (!leave)
            co_return;
    }
    TranscriptionService &service = state.transcriptionService();
    // Reopening the shown file keeps its fields and running flags; another file starts blank.
    if (state._selectedFilePath != path) {
        state._summaryText.reset();
        state._isGeneratingSummary = false;
        state._translationText.reset();
        state._isTranslatingText = false;
    }
    const QString key = getFileKey(path);
    // The summary is replaced only when one is stored. The translation below is always assigned,
    // so a language without one clears it.
    if (const auto summary = state.storedText(StoreNames::kSummaries, RecordKeys::summary(key)))
        state._summaryText = summary;
    state._translationText =
        state.storedText(StoreNames::kTranslations, RecordKeys::translation(key, service.currentLanguage()));
    // Runs after the stored texts, so a running draft's text wins over them.
    state.followAiDrafts(path); // a run of this file still being written shows again

    const std::shared_ptr<VideoFile> entry = [&] {
        for (const auto &candidate : service.queue())
            if (candidate->file == path)
                return candidate;
        return std::shared_ptr<VideoFile>();
    }();
    // A queue entry that completed or failed counts as finished, even when the store does not mark
    // the file transcribed.
    const bool finished = entry && (entry->status == TranscriptionStatus::completed ||
                                    entry->status == TranscriptionStatus::failed);
    if (StatusMarks::_isFileTranscribed(state.stores(), key) || finished) {
        state._viewedLanguage = service.currentLanguage();
        state._viewedModel = modelInfo(service.currentModel()).name;
    } else {
        state._viewedLanguage.reset();
        state._viewedModel.reset();
    }
    state._settingsChanged = false;
    // The loaded path is compared with the absolute form of path; the pending path is kept as
    // given.
    if (state._loadedAudioPath != QFileInfo(path).absoluteFilePath()) {
        // Created again when play is pressed; a copy in the making is stopped.
        actions.playback.release();
        state._pendingAudioPath = path;
    }
    state.setSelectedFile(path);
}

} // namespace quenlith::home::FileOpening
