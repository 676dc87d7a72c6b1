#include "BusyIndicator.h"

#include "ui/Theme.h"

#include <QPainter>

namespace quenlith {

BusyIndicator::BusyIndicator(QWidget *parent) : QWidget(parent)
{
    connect(&_timer, &QTimer::timeout, this, [this] {
        _angle = (_angle + 12) % 360;
        update();
    });
    _timer.start(16);
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height()) - 6;
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    painter.setPen(QPen(Theme::palette().accent, 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(box, -_angle * 16, 270 * 16);
}

} // namespace quenlith
