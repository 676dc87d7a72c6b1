#pragma once

#include "ExportKind.h"

namespace quenlith {

// SubRip subtitles made from the translation's own time markers
// ("<base>.<code>.srt"). A media file without a translation is passed over.
// When the transcript subtitles of the same export took that name (a
// translation into the transcript's own language), the file is
// "<base>.<code>.translation.srt" instead of replacing them.
class TranslationSubtitleExport : public ExportKind {
public:
    explicit TranslationSubtitleExport(const ExportContext &context) : _context(context) {}

    ExportPreparation prepare(const VideoFile &entry, const QString &folder) override;
    QString errorSubject() const override { return QStringLiteral("translation SRT for "); }

private:
    const ExportContext &_context;
};

} // namespace quenlith
