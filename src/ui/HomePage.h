#pragma once

#include <QWidget>

namespace quenlith {

class StoreRegistry;

// The main working page. For now a plain page that stands in for the library
// workspace until it is built.
class HomePage : public QWidget {
    Q_OBJECT
public:
    explicit HomePage(StoreRegistry &stores, QWidget *parent = nullptr);

private:
    StoreRegistry &_stores;
};

} // namespace quenlith
