#include "DesktopFileManager.h"

#include "core/Failure.h"
#include "platform/SignalWait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace quenlith {

QCoro::Task<> DesktopFileManager::revealFile(QString path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw Failure(QStringLiteral("%1 does not exist").arg(path));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
        QDBusPendingCallWatcher watcher(bus.asyncCall(call, 5000));
        co_await waitForWake([&watcher](WakeRelay *relay) {
            QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, relay, &WakeRelay::fire);
        });
        if (!watcher.isError())
            co_return;
    }
    co_await openFolder(info.absolutePath());
}

QCoro::Task<> DesktopFileManager::openFolder(QString path)
{
    if (!QFileInfo(path).isDir())
        throw Failure(QStringLiteral("%1 is not a folder").arg(path));
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw Failure(QStringLiteral("no application opens folders on this desktop"));
    co_return;
}

} // namespace quenlith
