#pragma once

#include <QWidget>

namespace quenlith::page {

class HomeStatusBar;
struct PageParts;

// The page's working area on its diagonal gradient: the library pane (2
// parts of the width), a thin divider, the review pane (3 parts), and the
// status bar below. A pane that cannot be built gives way to its plain form.
// It connects what the panes ask for to the runs that do it.
class WorkspaceView : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceView(PageParts &parts, QWidget *parent = nullptr);

    QWidget *libraryPane() const { return _library; }
    QWidget *reviewPane() const { return _review; }
    HomeStatusBar *statusBar() const { return _statusBar; }
    QWidget *toolbar() const { return _toolbar; }

    // Stores opened late: every mark of the list and the open file are drawn again.
    void recordsReloaded();

signals:
    void settingsRequested(const QPoint &at);
    void transcribeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *_library = nullptr;
    QWidget *_review = nullptr;
    HomeStatusBar *_statusBar = nullptr;
    QWidget *_toolbar = nullptr;
};

} // namespace quenlith::page
