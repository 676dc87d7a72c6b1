#pragma once

#include "StackScreen.h"

#include <QCoro/QCoroTask>
#include <functional>

namespace quenlith {

class SettingsItem;

// The settings page pushed from the file list's settings button: support
// links, the information screens, clearing the audio playback cache, and the
// version line. It holds no settings of its own.
class SettingsScreen : public StackScreen {
    Q_OBJECT
public:
    // `onClearCache` clears the playback cache; it throws with the reason
    // when some of it could not be cleared.
    using ClearCache = std::function<QCoro::Task<>()>;
    explicit SettingsScreen(ClearCache onClearCache, QWidget *parent = nullptr);

    SettingsItem *item(const QString &title) const;
    static QString versionText();

    void _launchWebsite();
    void _contactUs();
    QCoro::Task<> _clearCache();

private:
    ClearCache _onClearCache;
};

} // namespace quenlith
