#include "AppInitializer.h"

#include "ui/page/HomePage.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "screens/OnboardingScreen.h"
#include "store/StoreAccessors.h"
#include "store/SettingsKeys.h"
#include "store/StoreNames.h"
#include "widgets/BusyIndicator.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace quenlith {

AppInitializer::AppInitializer(StoreRegistry &stores, HomeServicesFactory services, QWidget *parent)
    : QStackedWidget(parent), _stores(stores), _services(std::move(services))
{
    auto *loading = new QWidget(this);
    auto *column = new QVBoxLayout(loading);
    column->addWidget(new BusyIndicator(loading), 0, Qt::AlignCenter);
    addWidget(loading);
    _shown = loading;
    // Reading the flag starts after the first frame; until then only the indicator shows.
    QTimer::singleShot(0, this, [this] { initialize(); });
}

QCoro::Task<> AppInitializer::initialize()
{
    QPointer<AppInitializer> self(this);
    bool complete = false;
    try {
        RecordStore *settings = co_await _getStore(_stores, StoreNames::kSettings);
        complete = settings->get(SettingsKeys::kOnboardingComplete) == QStringLiteral("true");
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ Could not read the settings box: %1").arg(describe(error)));
    }
    if (!self)
        co_return;
    _onboardingComplete = complete;
    _initialized = true;
    redraw();
    emit initialized();
}

void AppInitializer::redraw()
{
    QWidget *next = nullptr;
    if (_onboardingComplete) {
        next = new page::HomePage(_stores, _services(_stores), this);
    } else {
        next = new OnboardingScreen(_stores, [this] {
            _onboardingComplete = true;
            redraw();
        }, this);
    }
    addWidget(next);
    setCurrentWidget(next);
    next->setFocus();
    if (_shown) {
        removeWidget(_shown);
        _shown->deleteLater();
    }
    _shown = next;
}

} // namespace quenlith
