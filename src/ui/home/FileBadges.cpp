/*
 * Chooses the marks on a file's card and the activity line under its name, from the file's facts
 * and the page state. badgesFor gives a single state badge by precedence (preparing audio,
 * processing, resumable or failed). For a transcribed file it instead gives Transcribed followed
 * by Summarized and Translated when they are ready.
 */
#include "FileBadges.h"

#include "HomePageState.h"
#include "services/models/VideoFile.h"

namespace quenlith::home {

QList<FileBadge> badgesFor(const HomePageState &state, const FileFacts &file)
{
    using Kind = FileBadge::Kind;
    const auto status = TranscriptionStatus(file.status);
    // Preparing audio wins over any transcription status.
    if (state._preparingAudioPath == file.path)
        return {{Kind::PreparingAudio, QStringLiteral("Preparing audio..."), {}}};
    if (status == TranscriptionStatus::processing)
        return {{Kind::Processing, QStringLiteral("Processing..."), {}}};
    // A failed status with a stored transcript falls through to the transcribed badges.
    if (!file.transcribed && status == TranscriptionStatus::failed) {
        if (file.canResume)
            return {{Kind::CanResume, QStringLiteral("Can Resume"), {}}};
        return {{Kind::Failed, QStringLiteral("Failed"), {}}};
    }
    if (!file.transcribed)
        return {};
    QList<FileBadge> badges{{Kind::Transcribed, QStringLiteral("✓ Transcribed"), {}}};
    if (file.summarized)
        badges.append({Kind::Summarized, QStringLiteral("Summarized"), QStringLiteral("AI Summary is ready")});
    if (file.translated)
        badges.append({Kind::Translated, QStringLiteral("Translated"), QStringLiteral("Translation is ready")});
    return badges;
}

AiActivity aiActivityOf(const HomePageState &state, const QString &path)
{
    // A batch summary wins, even for the selected file.
    if (state._summarizingFiles.value(path))
        return {QStringLiteral("Summarizing..."), true};
    // The selected file gets no line from its drafts; the tab itself shows their progress.
    if (state._selectedFilePath == path)
        return {}; // its tab shows the run
    const bool summary = state._summaryDrafts.contains(path);
    const bool translation = state._translationDrafts.contains(path);
    if (summary && translation)
        return {QStringLiteral("Summary and translation still being written..."), true};
    if (summary)
        return {QStringLiteral("Summary still being written..."), true};
    // Only a translation alone is drawn in the translation's colour.
    if (translation)
        return {QStringLiteral("Translation still being written..."), false};
    return {};
}

} // namespace quenlith::home
