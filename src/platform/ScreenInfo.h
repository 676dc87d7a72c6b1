#pragma once

#include <QSize>

namespace quenlith {

// Facts about the screen the main window is on.
class ScreenInfo {
public:
    virtual ~ScreenInfo() = default;
    virtual QSize availableSize() = 0;
};

} // namespace quenlith
