#include "StartupStores.h"

#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "store/StoreErrors.h"
#include "store/StoreNames.h"
#include "store/StoreRegistry.h"

#include <QMap>

namespace quenlith {

namespace {

QString label(const QString &name)
{
    static const QMap<QString, QString> labels{
        {StoreNames::kTranscriptions, QStringLiteral("Transcriptions")},
        {StoreNames::kSummaries, QStringLiteral("Summaries")},
        {StoreNames::kTranslations, QStringLiteral("Translations")},
        {StoreNames::kFileMetadata, QStringLiteral("File metadata")},
        {StoreNames::kSettings, QStringLiteral("Settings")},
    };
    return labels.value(name, name);
}

// Said once per reason: a store still held elsewhere fails the same way at
// every retry.
void logOpenFailure(const StoreRegistry &stores, const QString &name, const QString &reason)
{
    if (stores.unavailable().value(name) == reason)
        return;
    if (name == StoreNames::kSettings)
        logLine(QStringLiteral("ℹ️ Settings box not needed or error: %1").arg(reason));
    else
        logLine(QStringLiteral("❌ Error opening %1 box: %2").arg(name, reason));
}

} // namespace

QCoro::Task<bool> openStoreRepairingDamage(StoreRegistry &stores, QString name)
{
    const std::weak_ptr<int> alive = stores.lifetime();
    bool damaged = false;
    try {
        co_await stores.openInBackground(name);
        logLine(QStringLiteral("✅ %1 box opened successfully").arg(label(name)));
        co_return true;
    } catch (const StoreDamagedError &error) {
        logOpenFailure(stores, name, error.message());
        damaged = true;
    } catch (const std::exception &error) {
        if (alive.expired())
            co_return false;
        // Held by another process, no permission, unreadable, written by a
        // newer version: the file is not ours to change.
        logOpenFailure(stores, name, describe(error));
        stores.markUnavailable(name, error);
    }
    if (!damaged)
        co_return false;
    try {
        co_await stores.openInBackground(name, RecordStore::OpenMode::RepairDamage);
        logLine(QStringLiteral("✅ %1 box recovered and opened").arg(label(name)));
        co_return true;
    } catch (const std::exception &error) {
        if (alive.expired())
            co_return false;
        logLine(QStringLiteral("❌ Failed to recover %1 box: %2").arg(name, describe(error)));
        stores.markUnavailable(name, error);
    }
    co_return false;
}

QCoro::Task<> openStoresAtStartup(StoreRegistry &stores)
{
    const std::weak_ptr<int> alive = stores.lifetime();
    for (const QString &name : StoreNames::all()) {
        co_await openStoreRepairingDamage(stores, name);
        if (alive.expired())
            co_return;
    }
}

} // namespace quenlith
