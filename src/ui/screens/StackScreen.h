#pragma once

#include <QWidget>

class QVBoxLayout;

namespace quenlith {

// A full-window page pushed over the main page. It asks to be popped with
// its back button, and may ask for another page to be pushed over it.
class StackScreen : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    void backRequested();
    void screenRequested(quenlith::StackScreen *screen);

protected:
    // Lays the page out on `background`: the header bar with the title and
    // the back button, then a scrolling area. Returns the area's content
    // widget; `pageLayout()` takes what goes under the area.
    QWidget *layOutPage(const QString &title, const QColor &background);
    QVBoxLayout *pageLayout() const { return _page; }

private:
    QVBoxLayout *_page = nullptr;
};

} // namespace quenlith
