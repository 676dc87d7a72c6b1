#include "PageOverlay.h"

#include "platform/SignalWait.h"
#include "ui/Theme.h"

#include <QKeyEvent>
#include <QPainter>

namespace quenlith {

PageOverlay::PageOverlay(QWidget *anchor, QWidget *content, Placement placement, bool dismissible)
    : QWidget(anchor->window()), _content(content), _placement(placement), _dismissible(dismissible)
{
    setObjectName(QStringLiteral("pageOverlay"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    content->setParent(this);
    content->installEventFilter(this); // content that grows or shrinks is placed again
    parentWidget()->installEventFilter(this);
}

PageOverlay::~PageOverlay()
{
    // Before QObject's destructor tells the window its child is gone: that
    // notice would pass through this half-destroyed filter.
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
}

void PageOverlay::open()
{
    place();
    raise();
    show();
    setFocus(Qt::OtherFocusReason);
    if (QWidget *first = _content->nextInFocusChain(); first && _content->isAncestorOf(first))
        first->setFocus(Qt::TabFocusReason);
}

void PageOverlay::place()
{
    setGeometry(parentWidget()->rect());
    const QSize want = _content->sizeHint().expandedTo(_content->minimumSize()).boundedTo(size() - QSize(32, 32));
    if (_placement == Placement::Centre)
        _content->setGeometry(QRect(QPoint((width() - want.width()) / 2, (height() - want.height()) / 2), want));
    else
        _content->setGeometry(QRect(QPoint((width() - want.width()) / 2, height() - want.height()), want));
}

void PageOverlay::finish(std::optional<int> result)
{
    if (_finished)
        return;
    _finished = true;
    _result = result;
    emit finished(result.value_or(0), result.has_value());
    close();
}

QCoro::Task<std::optional<int>> PageOverlay::result(PageOverlay *target)
{
    QPointer<PageOverlay> overlay(target);
    if (!overlay)
        co_return std::nullopt;
    if (overlay->_finished)
        co_return overlay->_result;
    std::optional<int> outcome;
    // Only plain pointers in the lambda: it is converted to a std::function
    // inside the awaited call, which GCC 12 may destroy twice.
    co_await waitForWake([target, &outcome](WakeRelay *relay) {
        // The overlay deletes itself once closed: take the result as it is sent.
        QObject::connect(target, &PageOverlay::finished, relay, [relay, &outcome](int result, bool hasResult) {
            if (hasResult)
                outcome = result;
            relay->fire();
        });
        QObject::connect(target, &QObject::destroyed, relay, &WakeRelay::fire);
    });
    co_return outcome;
}

void PageOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, Theme::isDark() ? 140 : 90));
}

void PageOverlay::mousePressEvent(QMouseEvent *event)
{
    if (_dismissible && !_content->geometry().contains(event->position().toPoint()))
        finish(std::nullopt);
}

void PageOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && _dismissible) {
        finish(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool PageOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == parentWidget() && event->type() == QEvent::Resize) ||
        (watched == _content && event->type() == QEvent::LayoutRequest))
        place();
    return QWidget::eventFilter(watched, event);
}

} // namespace quenlith
