#pragma once

#include <QMainWindow>

namespace quenlith {

class AppView;

// The main window: titled "Quenlith", hosting the application's view, with
// an application menu that offers the product's website.
class MainAppWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainAppWindow(QWidget *parent = nullptr);

    AppView *view() const { return _view; }
    void visitWebsite();

private:
    AppView *_view = nullptr;
};

} // namespace quenlith
