#pragma once

#include <QWidget>

namespace quenlith::home {

class HomePageState;
class HomeStatusBar;
struct PageActions;

// The page's working area on its diagonal gradient: the library pane (2
// parts of the width), a thin divider, the review pane (3 parts), and the
// status bar below. A pane that cannot be built gives way to its plain form.
class WorkspaceView : public QWidget {
    Q_OBJECT
public:
    WorkspaceView(HomePageState &state, PageActions &actions, QWidget *parent = nullptr);

    QWidget *libraryPane() const { return _library; }
    QWidget *reviewPane() const { return _review; }
    HomeStatusBar *statusBar() const { return _statusBar; }
    QWidget *toolbar() const { return _toolbar; }

signals:
    void settingsRequested(const QPoint &at);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *_library = nullptr;
    QWidget *_review = nullptr;
    HomeStatusBar *_statusBar = nullptr;
    QWidget *_toolbar = nullptr;
};

} // namespace quenlith::home
