#pragma once

#include "ExportKind.h"

namespace quenlith {

// The translation (one per media file, see ExportLanguages) under a heading
// that names its language ("<base>_translation_<code>.txt"), with or without
// its time markers.
class TranslationExport : public ExportKind {
public:
    TranslationExport(const ExportContext &context, bool includeTimestamps)
        : _context(context), _includeTimestamps(includeTimestamps)
    {
    }

    ExportPreparation prepare(const VideoFile &entry, const QString &folder) override;
    QString errorSubject() const override { return QStringLiteral("translation for "); }

private:
    const ExportContext &_context;
    bool _includeTimestamps;
};

} // namespace quenlith
