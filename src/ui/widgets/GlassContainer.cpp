#include "GlassContainer.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace quenlith {

GlassContainer::GlassContainer(QWidget *parent, int radius) : QWidget(parent), _radius(radius)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void GlassContainer::setRadius(int radius)
{
    _radius = radius;
    update();
}

void GlassContainer::setFill(std::function<QColor()> fill)
{
    _fill = std::move(fill);
    update();
}

void GlassContainer::setShadow(bool on)
{
    _shadow = on;
    update();
}

void GlassContainer::paintGlass(QPainter &painter, const QRectF &box, qreal radius, const QColor &fill, bool shadow)
{
    const Theme::Palette &p = Theme::palette();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (shadow) {
        // A soft shadow from a few widening, fading outlines below the panel.
        QColor shade = p.shadow;
        const qreal base = shade.alphaF();
        for (int i = 1; i <= 4; ++i) {
            shade.setAlphaF(float(base * (5 - i) / 10.0));
            painter.setPen(Qt::NoPen);
            painter.setBrush(shade);
            painter.drawRoundedRect(box.adjusted(-i + 1, -i + 3, i - 1, i + 1), radius + i, radius + i);
        }
    }
    painter.setBrush(fill);
    painter.setPen(QPen(p.glassBorder, 1));
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
}

void GlassContainer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor fill = _fill ? _fill() : Theme::palette().glassFill;
    const int margin = _shadow ? 4 : 0;
    paintGlass(painter, QRectF(rect()).adjusted(margin, margin - 2, -margin, -margin - 2), _radius, fill, _shadow);
}

} // namespace quenlith
