#pragma once

#include "home/HomeServices.h"

#include <QWidget>

namespace quenlith {

class StoreRegistry;
class AppInitializer;

// The root of the application's screens: theme, then the first-run gate.
class QuenlithApp : public QWidget {
    Q_OBJECT
public:
    QuenlithApp(StoreRegistry &stores, HomeServicesFactory services, QWidget *parent = nullptr);

    AppInitializer *gate() const { return _gate; }

private:
    AppInitializer *_gate = nullptr;
};

} // namespace quenlith
