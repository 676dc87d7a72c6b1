#pragma once

#include "ExportKind.h"

namespace quenlith {

enum class TranscriptFormat { text, subtitles };

// The stored transcript as plain text ("<base>_transcription_<code>.txt",
// with or without its time markers) or as SubRip subtitles
// ("<base>.<code>.srt"). Always made from the `transcriptions` record: the
// auto-save journal beside the media file may hold an older run or chunk
// markers.
class TranscriptExport : public ExportKind {
public:
    TranscriptExport(const ExportContext &context, TranscriptFormat format, bool includeTimestamps)
        : _context(context), _format(format), _includeTimestamps(includeTimestamps)
    {
    }

    ExportPreparation prepare(const VideoFile &entry, const QString &folder) override;
    bool refreshesMetadataFirst() const override { return true; }

private:
    const ExportContext &_context;
    TranscriptFormat _format;
    bool _includeTimestamps;
};

} // namespace quenlith
