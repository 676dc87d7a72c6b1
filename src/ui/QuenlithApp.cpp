#include "QuenlithApp.h"

#include "AppInitializer.h"
#include "Theme.h"
#include "store/StoreRegistry.h"
#include "widgets/StoreProblemBanner.h"

#include <QVBoxLayout>

namespace quenlith {

QuenlithApp::QuenlithApp(StoreRegistry &stores, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("quenlithApp"));
    setWindowTitle(QStringLiteral("Quenlith"));
    Theme::apply(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!stores.unavailable().isEmpty())
        column->addWidget(new StoreProblemBanner(stores.unavailable(), this));
    _gate = new AppInitializer(stores, this);
    column->addWidget(_gate);
}

} // namespace quenlith
