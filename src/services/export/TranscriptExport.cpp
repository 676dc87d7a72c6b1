#include "TranscriptExport.h"

#include "ExportLanguages.h"
#include "ExportSubtitles.h"
#include "core/TranscriptView.h"
#include "services/models/VideoFile.h"
#include "services/records/Records.h"
#include "services/records/TranscriptRecords.h"

namespace quenlith {

ExportPreparation TranscriptExport::prepare(const VideoFile &entry, const QString &)
{
    const TranscriptRecords &transcripts = _context.records.transcripts();
    transcripts.requireOpen();
    const std::optional<QString> stored = transcripts.get(entry.file);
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
    return ExportItem{QStringLiteral("%1_transcription_%2.txt").arg(entry.baseName(), code), text};
}

} // namespace quenlith
