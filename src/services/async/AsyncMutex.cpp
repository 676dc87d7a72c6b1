#include "AsyncMutex.h"

#include "platform/SignalWait.h"

namespace quenlith {

QCoro::Task<> AsyncMutex::lock()
{
    QPointer<AsyncMutex> self(this);
    while (self && _locked)
        co_await waitForWake([this](WakeRelay *relay) { connect(this, &AsyncMutex::released, relay, &WakeRelay::fire); });
    if (self)
        _locked = true;
}

void AsyncMutex::unlock()
{
    _locked = false;
    emit released();
}

} // namespace quenlith
