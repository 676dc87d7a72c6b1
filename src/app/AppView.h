#pragma once

#include "ui/page/HomeServices.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <memory>

namespace quenlith {

class QuenlithApp;
class StoreRegistry;

// The view the host embeds in its main window. Creating it runs the
// application's start-up: show the window, clean stale locks, open the stores,
// then start the root application inside this view.
class AppView : public QWidget {
    Q_OBJECT
public:
    // `services` builds the main page's services (tests give fakes).
    explicit AppView(QWidget *parent = nullptr, HomeServicesFactory services = defaultHomeServices());
    ~AppView() override;

    QuenlithApp *root() const { return _root; }
    StoreRegistry *stores() const { return _stores.get(); }

signals:
    void started();
    // Start-up stopped before the stores were opened; the view shows why.
    void startFailed(const QString &reason);

private:
    QCoro::Task<> main();

    HomeServicesFactory _services;
    std::unique_ptr<StoreRegistry> _stores;
    QuenlithApp *_root = nullptr;
};

} // namespace quenlith
