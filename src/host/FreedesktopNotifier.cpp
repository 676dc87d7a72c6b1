#include "FreedesktopNotifier.h"

#include "BuildSettings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QWidget>

namespace quenlith {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

FreedesktopNotifier::FreedesktopNotifier(QWidget *window) : _window(window)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(notificationClosed(uint, uint)));
}

void FreedesktopNotifier::notify(const QString &title, const QString &body)
{
    const QString appId = QString::fromLatin1(build::kAppId);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // "default" is the action of clicking the notification itself.
    const QStringList actions{QStringLiteral("default"), QStringLiteral("Show Quenlith")};
    const QVariantMap hints{{QStringLiteral("desktop-entry"), appId},
                            {QStringLiteral("category"), QStringLiteral("transfer.complete")}};
    call << QStringLiteral("Quenlith") << uint(0) << appId << title << body << actions << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<uint> reply = *call;
        if (!reply.isError())
            _shown.insert(reply.value());
        call->deleteLater();
    });
}

void FreedesktopNotifier::actionInvoked(uint id, const QString &action)
{
    // Every client hears every notification's actions: only ours count.
    if (!_shown.contains(id) || action != QStringLiteral("default") || !_window)
        return;
    _window->setWindowState(_window->windowState() & ~Qt::WindowMinimized);
    _window->show();
    _window->raise();
    _window->activateWindow();
}

void FreedesktopNotifier::notificationClosed(uint id, uint)
{
    _shown.remove(id);
}

} // namespace quenlith
