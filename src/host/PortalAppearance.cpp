#include "PortalAppearance.h"

#include "core/DiagnosticLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPalette>

namespace quenlith {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// Read() answers with the value wrapped in one or two variants.
QVariant unwrap(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

PortalAppearance::PortalAppearance(QObject *parent) : Appearance(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The slot's argument types are looked up by name: QDBusVariant has none
    // until it is registered, and the connection would silently not be made.
    qRegisterMetaType<QDBusVariant>();
    if (!bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                     SLOT(onSettingChanged(QString, QString, QDBusVariant))))
        logLine(QStringLiteral("⚠️ Cannot follow the desktop's light and dark setting"));
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << kNamespace << kKey;
    // Asked without waiting: the window must not stall on a slow portal.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<QVariant> reply = *call;
        if (!reply.isError())
            setScheme(reply.value());
        call->deleteLater();
    });
}

bool PortalAppearance::isDark() const
{
    if (_scheme == 1u)
        return true;
    if (_scheme == 2u)
        return false;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

void PortalAppearance::onSettingChanged(const QString &space, const QString &key, const QDBusVariant &value)
{
    if (space == kNamespace && key == kKey)
        setScheme(value.variant());
}

void PortalAppearance::setScheme(const QVariant &value)
{
    bool ok = false;
    const uint scheme = unwrap(value).toUInt(&ok);
    if (!ok)
        return;
    const bool wasDark = isDark();
    _scheme = scheme;
    if (isDark() != wasDark)
        emit changed();
}

} // namespace quenlith
