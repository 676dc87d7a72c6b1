#include "AsyncMutex.h"

#include <QCoroSignal>

namespace quenlith {

QCoro::Task<> AsyncMutex::lock()
{
    QPointer<AsyncMutex> self(this);
    while (self && _locked)
        co_await qCoro(this, &AsyncMutex::released);
    if (self)
        _locked = true;
}

void AsyncMutex::unlock()
{
    _locked = false;
    emit released();
}

} // namespace quenlith
