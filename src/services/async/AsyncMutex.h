#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

namespace quenlith {

// A mutual-exclusion lock for coroutines on one thread: lock() suspends until
// the holder unlocks.
class AsyncMutex : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QCoro::Task<> lock();
    void unlock();
    bool isLocked() const { return _locked; }

signals:
    void released();

private:
    bool _locked = false;
};

// Unlocks when it goes out of scope (also when the coroutine unwinds).
class AsyncLockGuard {
public:
    explicit AsyncLockGuard(AsyncMutex &mutex) : _mutex(&mutex) {}
    ~AsyncLockGuard()
    {
        if (_mutex)
            _mutex->unlock();
    }
    AsyncLockGuard(const AsyncLockGuard &) = delete;
    AsyncLockGuard &operator=(const AsyncLockGuard &) = delete;

private:
    QPointer<AsyncMutex> _mutex;
};

} // namespace quenlith
