#pragma once

#include <QObject>

namespace quenlith {

// A request to stop a running operation, given to it by whoever may want to
// stop it. The operation checks isCancelled() and wakes on cancelled().
class CancelToken : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isCancelled() const { return _cancelled; }
    // Once only: later calls change nothing.
    void cancel()
    {
        if (_cancelled)
            return;
        _cancelled = true;
        emit cancelled();
    }

signals:
    void cancelled();

private:
    bool _cancelled = false;
};

} // namespace quenlith
