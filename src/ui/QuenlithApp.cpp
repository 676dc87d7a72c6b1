#include "QuenlithApp.h"

#include "AppInitializer.h"
#include "Theme.h"
#include "platform/Platform.h"
#include "store/StoreRegistry.h"
#include "widgets/StoreProblemBanner.h"

#include <QVBoxLayout>

namespace quenlith {

QuenlithApp::QuenlithApp(StoreRegistry &stores, HomeServicesFactory services, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("quenlithApp"));
    setWindowTitle(QStringLiteral("Quenlith"));
    // The appearance follows the desktop's light or dark setting.
    if (Platform::hasAppearance()) {
        Appearance &appearance = Platform::appearance();
        Theme::setDark(appearance.isDark());
        connect(&appearance, &Appearance::changed, this, [&appearance] { Theme::setDark(appearance.isDark()); });
    }
    Theme::apply();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!stores.unavailable().isEmpty())
        column->addWidget(new StoreProblemBanner(stores.unavailable(), this));
    _gate = new AppInitializer(stores, std::move(services), this);
    column->addWidget(_gate);
}

} // namespace quenlith
