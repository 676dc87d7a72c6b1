#pragma once

#include "RecordStore.h"
#include "StoreRegistry.h"

#include <QCoro/QCoroTask>

namespace quenlith {

// The open store of that name; a store that cannot be opened because its file
// is damaged is deleted and created empty. A store held by another process is
// never deleted: that failure reaches the caller.
QCoro::Task<RecordStore *> _getStore(StoreRegistry &stores, QString name);

// The store if it is open; never opens or repairs. Throws otherwise.
RecordStore &_getStoreSync(StoreRegistry &stores, const QString &name);

// Opens `name` and, when its file cannot be read, deletes and recreates it.
// Used at start-up and by the asynchronous accessor; logs as each caller asks.
RecordStore &openWithRecovery(StoreRegistry &stores, const QString &name);

} // namespace quenlith
