#pragma once

#include <QWidget>

namespace quenlith {

class StoreRegistry;
class AppInitializer;

// The root of the application's screens: theme, then the first-run gate.
class QuenlithApp : public QWidget {
    Q_OBJECT
public:
    explicit QuenlithApp(StoreRegistry &stores, QWidget *parent = nullptr);

    AppInitializer *gate() const { return _gate; }

private:
    AppInitializer *_gate = nullptr;
};

} // namespace quenlith
