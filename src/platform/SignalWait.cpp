#include "SignalWait.h"

#include <QCoroSignal>
#include <memory>

namespace quenlith {

QCoro::Task<bool> waitForWake(std::function<void(WakeRelay *)> connectSources, std::chrono::milliseconds timeout)
{
    auto relay = std::make_unique<WakeRelay>();
    connectSources(relay.get());
    const auto woke = co_await qCoro(relay.get(), &WakeRelay::woke, timeout);
    co_return woke.has_value();
}

} // namespace quenlith
