#include "StoreReopener.h"

#include "services/records/Records.h"

#include <QPointer>

namespace quenlith {

StoreReopener::StoreReopener(Records &records, QObject *parent)
    : QObject(parent), _records(records), _announcedUnavailable(records.unavailable()),
      _announcedRepairs(records.repairedDamage())
{
    _timer.setInterval(kInterval);
    connect(&_timer, &QTimer::timeout, this, [this] { tryAgain(); });
}

void StoreReopener::start()
{
    if (!_records.heldElsewhere().isEmpty())
        _timer.start();
}

QCoro::Task<> StoreReopener::tryAgain()
{
    // A try that reads a large store may outlast the interval.
    if (_trying)
        co_return;
    _trying = true;
    QPointer<StoreReopener> self(this);
    co_await _records.retryHeldElsewhere();
    if (!self)
        co_return;
    _trying = false;
    // Another part of the window may have opened a store in the meantime.
    announceChanges();
    if (_records.heldElsewhere().isEmpty())
        _timer.stop();
}

void StoreReopener::announceChanges()
{
    if (_records.unavailable() == _announcedUnavailable && _records.repairedDamage() == _announcedRepairs)
        return;
    _announcedUnavailable = _records.unavailable();
    _announcedRepairs = _records.repairedDamage();
    emit storesChanged();
}

} // namespace quenlith
