#include "PageOverlay.h"

#include "platform/SignalWait.h"
#include "ui/Theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace quenlith {

namespace {

// The overlay as a dialog, named as its content is named now.
class OverlayAccessible : public QAccessibleWidget {
public:
    explicit OverlayAccessible(PageOverlay *overlay) : QAccessibleWidget(overlay, QAccessible::Dialog) {}
    QString text(QAccessible::Text kind) const override
    {
        const QWidget *content = static_cast<PageOverlay *>(widget())->content();
        if (kind == QAccessible::Name && content)
            return content->accessibleName();
        if (kind == QAccessible::Description && content)
            return content->accessibleDescription();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.modal = true;
        return state;
    }
};

QAccessibleInterface *overlayAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("quenlith::PageOverlay") && object->isWidgetType())
        return new OverlayAccessible(static_cast<PageOverlay *>(object));
    return nullptr;
}

} // namespace

PageOverlay::PageOverlay(QWidget *anchor, QWidget *content, Placement placement, bool dismissible)
    : QWidget(anchor->window()), _content(content), _placement(placement), _dismissible(dismissible)
{
    setObjectName(QStringLiteral("pageOverlay"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    content->setParent(this);
    content->installEventFilter(this); // content that grows or shrinks is placed again
    parentWidget()->installEventFilter(this);
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(overlayAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { keepFocus(now); });
}

QList<QWidget *> PageOverlay::focusableControls() const
{
    QList<QWidget *> controls;
    for (QWidget *widget = _content->nextInFocusChain(); widget && widget != _content;
         widget = widget->nextInFocusChain()) {
        if (!_content->isAncestorOf(widget))
            break;
        if (widget->isVisibleTo(this) && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus))
            controls << widget;
    }
    return controls;
}

bool PageOverlay::focusNextPrevChild(bool next)
{
    const QList<QWidget *> controls = focusableControls();
    if (controls.isEmpty())
        return true;
    const qsizetype at = controls.indexOf(QApplication::focusWidget());
    const qsizetype count = controls.size();
    const qsizetype target = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    controls[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void PageOverlay::keepFocus(QWidget *now)
{
    if (_finished || !isVisible() || !now || now == this || isAncestorOf(now) || now->window() != window())
        return;
    // Another overlay over this one keeps its own focus.
    for (QWidget *widget = now; widget; widget = widget->parentWidget())
        if (qobject_cast<PageOverlay *>(widget))
            return;
    // Behind the overlay nothing may be used: the focus goes back inside.
    const QList<QWidget *> controls = focusableControls();
    if (controls.isEmpty())
        setFocus(Qt::OtherFocusReason);
    else
        controls.first()->setFocus(Qt::OtherFocusReason);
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
    if (const QList<QWidget *> controls = focusableControls(); !controls.isEmpty())
        controls.first()->setFocus(Qt::TabFocusReason);
    QAccessibleEvent shown(this, QAccessible::DialogStart);
    QAccessible::updateAccessibility(&shown);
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
