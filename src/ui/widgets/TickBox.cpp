#include "TickBox.h"

#include "Icons.h"
#include "ui/Theme.h"

#include <QPainter>

namespace quenlith {

TickBox::TickBox(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setCheckable(false);
}

void TickBox::setTickState(Qt::CheckState state)
{
    if (state == _state)
        return;
    _state = state;
    setAccessibleDescription(state == Qt::Checked ? QStringLiteral("ticked")
                             : state == Qt::PartiallyChecked ? QStringLiteral("partly ticked")
                                                             : QStringLiteral("not ticked"));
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
