#pragma once

#include "platform/DesktopNotifier.h"

#include <QObject>
#include <QPointer>
#include <QSet>

class QWidget;

namespace quenlith {

// Notifications through the desktop's notification service on the session
// bus, with the app's icon and desktop entry; clicking one brings the window
// forward. Silently nothing when the desktop has no such service.
class FreedesktopNotifier : public QObject, public DesktopNotifier {
    Q_OBJECT
public:
    explicit FreedesktopNotifier(QWidget *window);

    void notify(const QString &title, const QString &body) override;

private slots:
    void actionInvoked(uint id, const QString &action);
    void notificationClosed(uint id, uint reason);

private:
    QPointer<QWidget> _window;
    QSet<uint> _shown; // ids the service gave our notifications still on screen
};

} // namespace quenlith
