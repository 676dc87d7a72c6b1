#pragma once

#include "ui/page/HomeServices.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <memory>

namespace quenlith {

class QuenlithApp;
class Records;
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
    // None until start-up has got as far as opening them.
    Records *records() const { return _records.get(); }
    StoreRegistry *stores() const;

signals:
    void started();
    // Start-up stopped before the stores were opened; the view shows why.
    void startFailed(const QString &reason);

private:
    QCoro::Task<> main();

    HomeServicesFactory _services;
    std::unique_ptr<Records> _records;
    QuenlithApp *_root = nullptr;
};

} // namespace quenlith
