#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace quenlith {

// Work running on a thread of the global pool, for file work that must not
// stall the user interface (scanning a large store, hashing or copying a
// model). The work must not touch objects that other threads use meanwhile.
// Any number of coroutines may await one job (`awaitJob`); each resumes on its
// own thread, and an exception thrown by the work is rethrown to each.
template <typename Result>
class BackgroundJob {
public:
    template <typename Work>
    static std::shared_ptr<BackgroundJob> start(Work work)
    {
        auto job = std::shared_ptr<BackgroundJob>(new BackgroundJob);
        job->_promise.start();
        QThreadPool::globalInstance()->start([job, work = std::move(work)]() mutable {
            try {
                if constexpr (std::is_void_v<Result>)
                    work();
                else
                    job->_value.emplace(work());
            } catch (...) {
                job->_error = std::current_exception();
            }
            job->_promise.finish();
        });
        return job;
    }

    QFuture<void> finished() { return _promise.future(); }

    // Only after finished(): the result, or the work's exception.
    Result outcome() const
    {
        if (_error)
            std::rethrow_exception(_error);
        if constexpr (!std::is_void_v<Result>)
            return *_value;
    }

private:
    BackgroundJob() = default;

    QPromise<void> _promise;
    std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> _value{};
    std::exception_ptr _error;
};

template <typename Result>
QCoro::Task<Result> awaitJob(std::shared_ptr<BackgroundJob<Result>> job)
{
    co_await job->finished();
    if constexpr (std::is_void_v<Result>)
        job->outcome();
    else
        co_return job->outcome();
}

// Runs `work` in the background and awaits its result.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> runInBackground(Work work)
{
    using Result = std::invoke_result_t<Work>;
    auto job = BackgroundJob<Result>::start(std::move(work));
    co_await job->finished();
    if constexpr (std::is_void_v<Result>)
        job->outcome();
    else
        co_return job->outcome();
}

} // namespace quenlith
