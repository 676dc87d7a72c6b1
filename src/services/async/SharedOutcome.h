#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <chrono>
#include <exception>
#include <optional>

namespace quenlith {

// A one-shot completion that any number of coroutines can wait for; all of
// them get the same success or failure.
class SharedOutcome : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isCompleted() const { return _completed; }
    void complete(std::exception_ptr failure = nullptr);

    // Waits for the outcome and rethrows its failure.
    QCoro::Task<> wait();
    // Like wait(), but gives up after `limit`: false when the time ran out.
    QCoro::Task<bool> waitFor(std::chrono::milliseconds limit);

signals:
    void completed();

private:
    bool _completed = false;
    std::exception_ptr _failure;
};

} // namespace quenlith
