#pragma once

#include "ExportKind.h"

namespace quenlith {

// The stored summary under a heading ("<base>_summary_<code>.txt"), whole, as
// the Summary tab shows it.
class SummaryExport : public ExportKind {
public:
    explicit SummaryExport(const ExportContext &context) : _context(context) {}

    ExportPreparation prepare(const VideoFile &entry, const QString &folder) override;
    QString errorSubject() const override { return QStringLiteral("summary for "); }

private:
    const ExportContext &_context;
};

} // namespace quenlith
