#pragma once

#include <QString>

namespace quenlith {

// Notifications on the desktop (the long work ended while the window was in
// the background).
class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    virtual void notify(const QString &title, const QString &body) = 0;
};

} // namespace quenlith
