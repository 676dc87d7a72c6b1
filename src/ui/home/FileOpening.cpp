#include "FileOpening.h"

#include "HomePageState.h"
#include "StatusMarks.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "core/FileKey.h"
#include "core/SpeechModel.h"
#include "services/TranscriptionService.h"
#include "store/RecordKeys.h"
#include "store/StoreAccessors.h"
#include "store/StoreNames.h"

namespace quenlith::home::FileOpening {

namespace {

std::optional<QString> storedText(HomePageState &state, const QString &store, const QString &key)
{
    try {
        const std::optional<QString> text = _getStoreSync(state.stores(), store).get(key);
        if (text && !text->isEmpty())
            return text;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ Could not read %1: %2").arg(store, describe(error)));
    }
    return std::nullopt;
}

} // namespace

void openFile(HomePageState &state, const QString &path)
{
    TranscriptionService &service = state.transcriptionService();
    if (state._selectedFilePath != path) {
        state._summaryText.reset();
        state._isGeneratingSummary = false;
        state._translationText.reset();
        state._isTranslatingText = false;
    }
    const QString key = getFileKey(path);
    if (const auto summary = storedText(state, StoreNames::kSummaries, RecordKeys::summary(key)))
        state._summaryText = summary;
    state._translationText =
        storedText(state, StoreNames::kTranslations, RecordKeys::translation(key, service.currentLanguage()));

    const std::shared_ptr<VideoFile> entry = [&] {
        for (const auto &candidate : service.queue())
            if (candidate->file == path)
                return candidate;
        return std::shared_ptr<VideoFile>();
    }();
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
    if (state._loadedAudioPath != path)
        state.releasePlayer(); // created again when play is pressed
    state.setSelectedFile(path);
}

} // namespace quenlith::home::FileOpening
