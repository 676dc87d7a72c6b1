#include "SharedOutcome.h"

#include "platform/SignalWait.h"

namespace quenlith {

void SharedOutcome::complete(std::exception_ptr failure)
{
    if (_completed)
        return;
    _completed = true;
    _failure = failure;
    emit completed();
}

QCoro::Task<> SharedOutcome::wait()
{
    if (!_completed)
        co_await waitForWake([this](WakeRelay *relay) { connect(this, &SharedOutcome::completed, relay, &WakeRelay::fire); });
    if (_failure)
        std::rethrow_exception(_failure);
}

QCoro::Task<bool> SharedOutcome::waitFor(std::chrono::milliseconds limit)
{
    if (!_completed) {
        co_await waitForWake([this](WakeRelay *relay) { connect(this, &SharedOutcome::completed, relay, &WakeRelay::fire); },
                             limit);
        if (!_completed)
            co_return false;
    }
    if (_failure)
        std::rethrow_exception(_failure);
    co_return true;
}

} // namespace quenlith
