#include "ExportButton.h"

#include "ui/Theme.h"
#include "ui/widgets/Icons.h"
#include "ui/widgets/PressScale.h"

#include <QPainter>

namespace quenlith {

ExportButton::ExportButton(QWidget *parent) : QPushButton(QStringLiteral("Export"), parent), _press(new PressScale(this))
{
    setObjectName(QStringLiteral("exportDialogButton"));
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::font(10.5, QFont::DemiBold));
    setAttribute(Qt::WA_Hover);
    connect(_press, &PressScale::activated, this, [this] {
        if (isEnabled())
            emit activated();
    });
}

QSize ExportButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 18 + 8 + 44, 42};
}

void ExportButton::paintEvent(QPaintEvent *)
{
    const Theme::Palette &p = Theme::palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    _press->apply(painter);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const bool enabled = isEnabled();
    painter.setPen(Qt::NoPen);
    if (enabled) {
        QLinearGradient fill(box.topLeft(), box.bottomRight());
        fill.setColorAt(0, underMouse() ? p.accentHover : p.accent);
        fill.setColorAt(1, QColor(0x3B, 0x82, 0xF6));
        painter.setBrush(fill);
    } else {
        painter.setBrush(p.track);
    }
    painter.drawRoundedRect(box, 12, 12);
    if (hasFocus() && enabled) {
        painter.setPen(QPen(Qt::white, 1.5, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(3, 3, -3, -3), 9, 9);
    }
    const QColor ink = enabled ? Qt::white : p.mutedText;
    const QFontMetricsF metrics(font());
    const qreal contentWidth = 18 + 8 + metrics.horizontalAdvance(text());
    const qreal left = box.center().x() - contentWidth / 2;
    Icons::paint(painter, Icons::Glyph::Download, QRectF(left, box.center().y() - 9, 18, 18), ink);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRectF(left + 26, box.top(), contentWidth - 26 + 2, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

} // namespace quenlith
