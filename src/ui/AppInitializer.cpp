/*
 * Shows a busy indicator, reads the onboarding flag from settings opened in the background, then
 * swaps in either the onboarding screen or the home page. Once onboarding reports completion, it
 * swaps again to the home page.
 */
#include "AppInitializer.h"
#include "services/records/AppSettings.h"
#include "services/records/RecordKind.h"
#include "services/records/Records.h"

#include "ui/page/HomePage.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "screens/OnboardingScreen.h"
#include "widgets/BusyIndicator.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace quenlith {

AppInitializer::AppInitializer(Records &records, HomeServicesFactory services, QWidget *parent)
    : QStackedWidget(parent), _records(records), _services(std::move(services))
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
    const bool settingsOpen = co_await _records.openInBackground(RecordKind::Settings);
    // The widget may be destroyed while the settings open; the QPointer is then null and nothing
    // else is touched.
    if (!self)
        co_return;
    // Settings that could not be opened count as onboarding not done.
    const bool complete = settingsOpen && _records.settings().isOn(Setting::OnboardingComplete);
    _onboardingComplete = complete;
    _initialized = true;
    redraw();
    emit initialized();
}

void AppInitializer::redraw()
{
    QWidget *next = nullptr;
    if (_onboardingComplete) {
        next = new page::HomePage(_records, _services(_records), this);
    } else {
        next = new OnboardingScreen(_records.settings(), [this] {
            _onboardingComplete = true;
            redraw();
        }, this);
    }
    // The new page is added before the old one is removed, so the stack is never empty;
    // deleteLater waits for the event loop, which lets the onboarding callback that led here
    // finish first.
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
