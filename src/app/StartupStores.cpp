#include "StartupStores.h"

#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "store/StoreErrors.h"
#include "store/StoreNames.h"
#include "store/StoreRegistry.h"

#include <QMap>

namespace quenlith {

QCoro::Task<> openStoresAtStartup(StoreRegistry &stores)
{
    static const QMap<QString, QString> labels{
        {StoreNames::kTranscriptions, QStringLiteral("Transcriptions")},
        {StoreNames::kSummaries, QStringLiteral("Summaries")},
        {StoreNames::kTranslations, QStringLiteral("Translations")},
        {StoreNames::kFileMetadata, QStringLiteral("File metadata")},
    };
    const std::weak_ptr<int> alive = stores.lifetime();
    for (const QString &name : StoreNames::dataStores()) {
        bool damaged = false;
        try {
            co_await stores.openInBackground(name);
            logLine(QStringLiteral("✅ %1 box opened successfully").arg(labels[name]));
            continue;
        } catch (const StoreDamagedError &error) {
            logLine(QStringLiteral("❌ Error opening %1 box: %2").arg(name, error.message()));
            damaged = true;
        } catch (const std::exception &error) {
            if (alive.expired())
                co_return;
            // Held by another process, no permission, unreadable, written by a
            // newer version: the file is not ours to change.
            logLine(QStringLiteral("❌ Error opening %1 box: %2").arg(name, describe(error)));
            stores.markUnavailable(name, describe(error));
        }
        if (!damaged)
            continue;
        try {
            co_await stores.openInBackground(name, RecordStore::OpenMode::RepairDamage);
            logLine(QStringLiteral("✅ %1 box recovered and opened").arg(labels[name]));
        } catch (const std::exception &error) {
            if (alive.expired())
                co_return;
            logLine(QStringLiteral("❌ Failed to recover %1 box: %2").arg(name, describe(error)));
            stores.markUnavailable(name, describe(error));
        }
    }
    try {
        if (!stores.isOpen(StoreNames::kSettings))
            co_await stores.openInBackground(StoreNames::kSettings);
        logLine(QStringLiteral("✅ Settings box opened successfully"));
    } catch (const std::exception &error) {
        if (alive.expired())
            co_return;
        logLine(QStringLiteral("ℹ️ Settings box not needed or error: %1").arg(describe(error)));
        stores.markUnavailable(StoreNames::kSettings, describe(error));
    }
}

} // namespace quenlith
