#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace quenlith {

// A panel over the window with everything else darkened: the page's dialogs
// and sheets. Assistive technologies see it as a dialog named as its content
// is; the keyboard focus goes into it and stays there while it is open (Tab
// goes round its controls). It opens without a nested event loop: open() shows it and
// result() awaits how it closed (a result, or none when it was dismissed by
// Escape or a click beside it, where that is allowed, or when the window went
// away). It deletes itself once closed.
class PageOverlay : public QWidget {
    Q_OBJECT
public:
    enum class Placement { Centre, BottomSheet };

    PageOverlay(QWidget *anchor, QWidget *content, Placement placement, bool dismissible);
    ~PageOverlay() override;

    void open();
    void finish(std::optional<int> result);
    bool isFinished() const { return _finished; }
    QWidget *content() const { return _content; }

    // Awaits the close of `overlay` (which must have been opened). Takes a
    // plain pointer: GCC 12 can destroy a guard passed by value to an awaited
    // call twice.
    static QCoro::Task<std::optional<int>> result(PageOverlay *overlay);

signals:
    // `hasResult` false: dismissed.
    void finished(int result, bool hasResult);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void place();
    // The controls inside that take the keyboard focus, in Tab order.
    QList<QWidget *> focusableControls() const;
    // Focus that went behind the overlay comes back into it.
    void keepFocus(QWidget *now);

    QWidget *_content;
    Placement _placement;
    bool _dismissible;
    bool _finished = false;
    std::optional<int> _result;
};

} // namespace quenlith
