#pragma once

#include <QDateTime>

namespace quenlith {

// The wall clock, so that what depends on the time can be tested.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }
};

} // namespace quenlith
