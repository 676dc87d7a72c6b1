#include "StoreAccessors.h"

#include "StoreErrors.h"
#include "core/DiagnosticLog.h"

namespace quenlith {

namespace {

RecordStore &recover(StoreRegistry &stores, const QString &name)
{
    try {
        stores.deleteFromDisk(name);
        logLine(QStringLiteral("🗑️ Deleted corrupted %1 box, recreating...").arg(name));
        return stores.open(name);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ Failed to recover %1 box: %2").arg(name, describe(error)));
    }
    return stores.open(name); // last attempt; its failure goes to the caller
}

} // namespace

QCoro::Task<RecordStore *> _getStore(StoreRegistry &stores, QString name)
{
    co_return &openWithRecovery(stores, name);
}

RecordStore &openWithRecovery(StoreRegistry &stores, const QString &name)
{
    try {
        return stores.open(name);
    } catch (const StoreInUseError &error) {
        logLine(QStringLiteral("⚠️ Error accessing %1 box: %2").arg(name, error.message()));
        throw;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ Error accessing %1 box: %2").arg(name, describe(error)));
    }
    return recover(stores, name);
}

RecordStore &_getStoreSync(StoreRegistry &stores, const QString &name)
{
    try {
        if (RecordStore *store = stores.find(name))
            return *store;
        logLine(QStringLiteral("⚠️ WARNING: %1 box is not open! Attempting recovery...").arg(name));
        throw Failure(QStringLiteral("Box \"%1\" is not open. This should not happen if initialization "
                                     "succeeded. Please restart the app.")
                          .arg(name));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ Error accessing %1 box synchronously: %2").arg(name, describe(error)));
        throw;
    }
}

} // namespace quenlith
