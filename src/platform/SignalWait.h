#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <chrono>
#include <functional>

namespace quenlith {

// Relays any number of signals into one wake-up.
class WakeRelay : public QObject {
    Q_OBJECT
public:
    void fire()
    {
        if (!_fired) {
            _fired = true;
            emit woke();
        }
    }

signals:
    void woke();

private:
    bool _fired = false;
};

// Waits until one of the signals that `connectSources` connects to the relay's
// fire() is emitted, or until `timeout` passes (a negative timeout waits without
// limit). True when a signal came.
//
// QCoro delivers signal wake-ups through queued calls; one that is already
// queued when the wait ends would later reach a coroutine that is gone. Each
// wait therefore gets a relay of its own that fires at most once and is
// deleted when the wait ends, which drops any wake-up still queued for it.
QCoro::Task<bool> waitForWake(std::function<void(WakeRelay *)> connectSources,
                              std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));

} // namespace quenlith
