#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace quenlith {

class StoreRegistry;

// Opens the four data stores in their fixed order, then the settings store,
// each with its own recovery. Files are read on a worker thread, so the window
// stays responsive while a large store opens. Only a damaged store is
// repaired (a copy of the damaged file is kept beside it); a store that cannot
// be opened for any other reason is left closed and its files untouched, and
// the reason is kept in the registry for the screens to show.
QCoro::Task<> openStoresAtStartup(StoreRegistry &stores);

// One store, opened as at start-up; whether it is open afterwards. A failure
// is logged once per reason, so trying again a store that is still held
// elsewhere says nothing new.
QCoro::Task<bool> openStoreRepairingDamage(StoreRegistry &stores, QString name);

} // namespace quenlith
