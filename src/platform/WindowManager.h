#pragma once

#include <QCoro/QCoroTask>

namespace quenlith {

// The main window as the application logic sees it.
class WindowManager {
public:
    virtual ~WindowManager() = default;
    virtual QCoro::Task<> waitUntilReadyToShow() = 0;
    virtual void show() = 0;
    virtual void focus() = 0;
    // Whether the window has the keyboard focus (the user is looking at it).
    virtual bool isActive() const = 0;
};

} // namespace quenlith
