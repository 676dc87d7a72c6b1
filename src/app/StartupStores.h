#pragma once

#include <QCoro/QCoroTask>

namespace quenlith {

class StoreRegistry;

// Opens the four data stores in their fixed order, each with its own recovery,
// then the settings store. Files are read on a worker thread, so the window
// stays responsive while a large store opens. Only a damaged store is
// repaired (a copy of the damaged file is kept beside it); a store that cannot
// be opened for any other reason is left closed and its files untouched, and
// the reason is kept in the registry for the screens to show.
QCoro::Task<> openStoresAtStartup(StoreRegistry &stores);

} // namespace quenlith
