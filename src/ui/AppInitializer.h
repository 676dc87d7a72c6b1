#pragma once

#include "ui/page/HomeServices.h"

#include <QCoro/QCoroTask>
#include <QStackedWidget>

namespace quenlith {

class Records;

// The first-run gate: a progress indicator until it knows whether the
// introduction was completed, then the introduction or the main page.
class AppInitializer : public QStackedWidget {
    Q_OBJECT
public:
    AppInitializer(Records &records, HomeServicesFactory services, QWidget *parent = nullptr);

    bool isInitialized() const { return _initialized; }
    bool isOnboardingComplete() const { return _onboardingComplete; }

signals:
    void initialized();

private:
    QCoro::Task<> initialize();
    void redraw();

    Records &_records;
    HomeServicesFactory _services;
    bool _initialized = false;
    bool _onboardingComplete = false;
    QWidget *_shown = nullptr;
};

} // namespace quenlith
