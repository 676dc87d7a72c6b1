#include "TickBox.h"

#include "Icons.h"
#include "ui/Theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace quenlith {

namespace {

// A three-state check box to assistive technologies: ticked, partly ticked
// (mixed) or not, toggled by its action.
class TickBoxAccessible : public QAccessibleWidget {
public:
    explicit TickBoxAccessible(TickBox *box) : QAccessibleWidget(box, QAccessible::CheckBox) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const Qt::CheckState tick = static_cast<TickBox *>(widget())->tickState();
        state.checkable = true;
        state.checked = tick == Qt::Checked;
        state.checkStateMixed = tick == Qt::PartiallyChecked;
        return state;
    }
    QStringList actionNames() const override { return {toggleAction(), pressAction()}; }
    void doAction(const QString &name) override
    {
        if ((name == toggleAction() || name == pressAction()) && widget()->isEnabled())
            static_cast<TickBox *>(widget())->click();
    }
};

QAccessibleInterface *tickBoxAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("quenlith::TickBox") && object->isWidgetType())
        return new TickBoxAccessible(static_cast<TickBox *>(object));
    return nullptr;
}

} // namespace

TickBox::TickBox(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setCheckable(false);
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(tickBoxAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

void TickBox::setTickState(Qt::CheckState state)
{
    if (state == _state)
        return;
    _state = state;
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.checked = true;
        changed.checkStateMixed = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    update();
}

void TickBox::paintTick(QPainter &painter, const QRectF &box, Qt::CheckState state, bool enabled)
{
    const Theme::Palette &p = Theme::palette();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor accent = p.accent;
    if (!enabled)
        accent.setAlphaF(0.35f);
    if (state == Qt::Unchecked) {
        painter.setPen(QPen(enabled ? p.mutedText : p.track, 1.6));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 5, 5);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawRoundedRect(box, 5, 5);
        if (state == Qt::Checked) {
            Icons::paint(painter, Icons::Glyph::Check, box.adjusted(3, 3, -3, -3), Qt::white);
        } else {
            painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(box.left() + 5, box.center().y()), QPointF(box.right() - 5, box.center().y()));
        }
    }
    painter.restore();
}

void TickBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF box(QRectF(rect()).center() - QPointF(10, 10), QSizeF(20, 20));
    paintTick(painter, box, _state, isEnabled());
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::palette().accent, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(-3, -3, 3, 3), 7, 7);
    }
}

} // namespace quenlith
