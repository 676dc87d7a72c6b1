#pragma once

#include "SignalWait.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>

namespace quenlith {

// Runs `work` on a thread of the global pool and awaits its result without
// blocking the calling thread (hashing or copying a model of gigabytes takes
// seconds). `work` must not touch objects that live on the calling thread, and
// reports failure through its result rather than by throwing.
template <typename T>
QCoro::Task<T> runInBackground(std::function<T()> work)
{
    QFutureWatcher<T> watcher;
    const QFuture<T> future = QtConcurrent::run(std::move(work));
    // The watcher reports an end that came before it was set through the
    // event loop, so the wake-up is never missed.
    co_await waitForWake([&](WakeRelay *relay) {
        QObject::connect(&watcher, &QFutureWatcherBase::finished, relay, &WakeRelay::fire);
        watcher.setFuture(future);
    });
    co_return future.result();
}

} // namespace quenlith
