#include "TranscriptExport.h"

#include "ExportLanguages.h"
#include "ExportSubtitles.h"
#include "core/FileKey.h"
#include "core/TranscriptView.h"
#include "services/models/VideoFile.h"
#include "store/StoreAccessors.h"
#include "store/StoreNames.h"

namespace quenlith {

ExportPreparation TranscriptExport::prepare(const VideoFile &entry, const QString &)
{
    const std::optional<QString> stored =
        _getStoreSync(_context.stores, StoreNames::kTranscriptions).get(getFileKey(entry.file));
    if (!stored)
        return ExportSkip{QStringLiteral("⚠️ Skipping %1: No transcription found").arg(entry.name())};
    const QString body = TranscriptView::_stripTranscriptionHeader(*stored);
    if (body.isEmpty())
        return ExportSkip{QStringLiteral("⚠️ Skipping %1: Empty transcription").arg(entry.name())};
    const QString code = _context.languages._getTranscriptionLanguageSync(entry.file);
    if (_format == TranscriptFormat::subtitles) {
        const QString document = _context.subtitles.forTranscript(entry.file, body);
        if (document.isEmpty())
            return ExportSkip{
                QStringLiteral("⚠️ Skipping %1: No subtitles: the transcript has no [HH:MM:SS] time markers")
                    .arg(entry.name())};
        return ExportItem{entry.baseName() + QStringLiteral(".") + code + QStringLiteral(".srt"), document};
    }
    const QString text = TranscriptView::_processTranscriptionText(*stored, _includeTimestamps);
    if (text.isEmpty())
        return ExportSkip{QStringLiteral("⚠️ Skipping %1: Empty transcription").arg(entry.name())};
    return ExportItem{entry.baseName() + QStringLiteral("_transcription_") + code + QStringLiteral(".txt"), text};
}

} // namespace quenlith
