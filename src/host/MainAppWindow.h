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

protected:
    // While a batch, an export or a summary runs, a close asks first.
    void closeEvent(QCloseEvent *event) override;

private:
    AppView *_view = nullptr;
    bool _asking = false;
    bool _quitConfirmed = false;
};

} // namespace quenlith
