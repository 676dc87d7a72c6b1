#pragma once

#include "platform/Appearance.h"

#include <QDBusVariant>
#include <optional>

namespace quenlith {

// Follows the desktop's colour-scheme preference through the freedesktop
// settings portal (org.freedesktop.appearance color-scheme: 1 dark, 2 light)
// and its SettingChanged signal. Without a portal, or with no preference, the
// lightness of the application palette decides.
class PortalAppearance : public Appearance {
    Q_OBJECT
public:
    explicit PortalAppearance(QObject *parent = nullptr);
    bool isDark() const override;

private slots:
    void onSettingChanged(const QString &space, const QString &key, const QDBusVariant &value);

private:
    void setScheme(const QVariant &value);

    std::optional<uint> _scheme; // as the portal reports it
};

} // namespace quenlith
