#include "SummaryExport.h"

#include "ExportHeading.h"
#include "ExportLanguages.h"
#include "core/FileKey.h"
#include "services/models/VideoFile.h"
#include "store/RecordKeys.h"
#include "store/StoreAccessors.h"
#include "store/StoreNames.h"

namespace quenlith {

ExportPreparation SummaryExport::prepare(const VideoFile &entry, const QString &)
{
    const std::optional<QString> stored =
        _getStoreSync(_context.stores, StoreNames::kSummaries).get(RecordKeys::summary(getFileKey(entry.file)));
    if (!stored)
        return ExportSkip{QStringLiteral("⚠️ Skipping %1: No summary found").arg(entry.name())};
    const QString summary = stored->trimmed();
    if (summary.isEmpty())
        return ExportSkip{QStringLiteral("⚠️ Skipping %1: Empty summary").arg(entry.name())};
    const QString code = _context.languages._getSummaryLanguageSync(entry.file);
    return ExportItem{entry.baseName() + QStringLiteral("_summary_") + code + QStringLiteral(".txt"),
                      ExportHeading::summary(entry.name()) + summary};
}

} // namespace quenlith
