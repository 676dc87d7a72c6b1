#pragma once

#include "Clock.h"

namespace quenlith {

// The computer's own clock.
class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace quenlith
