#include "StartupStores.h"

#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "store/StoreErrors.h"
#include "store/StoreNames.h"
#include "store/StoreRegistry.h"

#include <QMap>

namespace quenlith {

void openStoresAtStartup(StoreRegistry &stores)
{
    static const QMap<QString, QString> labels{
        {StoreNames::kTranscriptions, QStringLiteral("Transcriptions")},
        {StoreNames::kSummaries, QStringLiteral("Summaries")},
        {StoreNames::kTranslations, QStringLiteral("Translations")},
        {StoreNames::kFileMetadata, QStringLiteral("File metadata")},
    };
    for (const QString &name : StoreNames::dataStores()) {
        try {
            stores.open(name);
            logLine(QStringLiteral("✅ %1 box opened successfully").arg(labels[name]));
            continue;
        } catch (const StoreInUseError &error) {
            // Another process has it open: the file is fine and must stay as it is.
            logLine(QStringLiteral("❌ Error opening %1 box: %2").arg(name, error.message()));
            continue;
        } catch (const std::exception &error) {
            logLine(QStringLiteral("❌ Error opening %1 box: %2").arg(name, describe(error)));
        }
        try {
            stores.deleteFromDisk(name);
            stores.open(name);
            logLine(QStringLiteral("✅ %1 box recovered and opened").arg(labels[name]));
        } catch (const std::exception &error) {
            logLine(QStringLiteral("❌ Failed to recover %1 box: %2").arg(name, describe(error)));
        }
    }
    try {
        if (!stores.isOpen(StoreNames::kSettings))
            stores.open(StoreNames::kSettings);
        logLine(QStringLiteral("✅ Settings box opened successfully"));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("ℹ️ Settings box not needed or error: %1").arg(describe(error)));
    }
}

} // namespace quenlith
