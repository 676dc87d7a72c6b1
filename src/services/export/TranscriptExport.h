#pragma once

#include "ExportKind.h"

namespace quenlith {

enum class TranscriptFormat { text, subtitles, json, document };

// What the JSON of a transcript carries besides its segments.
struct JsonExtras {
    bool withSummary = false;
    bool withTranslation = false;
};

// The stored transcript as plain text ("<base>_transcription_<code>.txt",
// with or without its time markers; "<base>_transcription_<code>.odt" as a
// document for word processors), as subtitles ("<base>.<code>.srt" or
// ".vtt", as the session asks) or as JSON ("<base>_transcript_<code>.json":
// the segments by their time markers, and the stored summary and translation
// when `withSummary` / `withTranslation`). Always made from the
// `transcriptions` record: the auto-save journal beside the media file may
// hold an older run or chunk markers.
class TranscriptExport : public ExportKind {
public:
    TranscriptExport(const ExportContext &context, TranscriptFormat format, bool includeTimestamps,
                     JsonExtras extras = {})
        : _context(context), _format(format), _includeTimestamps(includeTimestamps), _extras(extras)
    {
    }

    ExportPreparation prepare(const VideoFile &entry, const QString &folder) override;
    bool refreshesMetadataFirst() const override { return true; }

private:
    const ExportContext &_context;
    TranscriptFormat _format;
    bool _includeTimestamps;
    JsonExtras _extras;

    ExportItem json(const VideoFile &entry, const QString &stored, const QString &code) const;
};

} // namespace quenlith
