#include "SharedOutcome.h"

#include <QCoroSignal>
#include <QPointer>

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
        co_await qCoro(this, &SharedOutcome::completed);
    if (_failure)
        std::rethrow_exception(_failure);
}

QCoro::Task<bool> SharedOutcome::waitFor(std::chrono::milliseconds limit)
{
    if (!_completed) {
        const auto fired = co_await qCoro(this, &SharedOutcome::completed, limit);
        if (!fired && !_completed)
            co_return false;
    }
    if (_failure)
        std::rethrow_exception(_failure);
    co_return true;
}

} // namespace quenlith
