#include "StoreReopener.h"

#include "StartupStores.h"
#include "store/StoreRegistry.h"

#include <QPointer>

namespace quenlith {

StoreReopener::StoreReopener(StoreRegistry &stores, QObject *parent)
    : QObject(parent), _stores(stores), _announcedUnavailable(stores.unavailable()),
      _announcedRepairs(stores.repairedDamage())
{
    _timer.setInterval(kInterval);
    connect(&_timer, &QTimer::timeout, this, [this] { tryAgain(); });
}

void StoreReopener::start()
{
    if (!_stores.heldElsewhere().isEmpty())
        _timer.start();
}

QCoro::Task<> StoreReopener::tryAgain()
{
    // A try that reads a large store may outlast the interval.
    if (_trying)
        co_return;
    _trying = true;
    QPointer<StoreReopener> self(this);
    const std::weak_ptr<int> alive = _stores.lifetime();
    for (const QString &name : _stores.heldElsewhere()) {
        co_await openStoreRepairingDamage(_stores, name);
        if (!self || alive.expired())
            co_return;
    }
    _trying = false;
    // Another part of the window may have opened a store in the meantime.
    announceChanges();
    if (_stores.heldElsewhere().isEmpty())
        _timer.stop();
}

void StoreReopener::announceChanges()
{
    if (_stores.unavailable() == _announcedUnavailable && _stores.repairedDamage() == _announcedRepairs)
        return;
    _announcedUnavailable = _stores.unavailable();
    _announcedRepairs = _stores.repairedDamage();
    emit storesChanged();
}

} // namespace quenlith
