#include "ToggleSwitch.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace quenlith {

ToggleSwitch::ToggleSwitch(const QString &name, QWidget *parent)
    : QAbstractButton(parent), _knob(new QVariantAnimation(this))
{
    setText(name);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
    _knob->setDuration(150);
    _knob->setEasingCurve(QEasingCurve::InOutQuad);
    connect(_knob, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _position = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        _knob->stop();
        if (!isVisible()) { // set before it is shown: no slide
            _position = on ? 1.0 : 0.0;
            return;
        }
        _knob->setStartValue(_position);
        _knob->setEndValue(on ? 1.0 : 0.0);
        _knob->start();
    });
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    const Theme::Palette &p = Theme::palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 2, -1, -2);
    QColor fill = p.track;
    if (_position > 0) {
        const QColor &on = p.accent;
        fill = QColor::fromRgbF(fill.redF() + (on.redF() - fill.redF()) * _position,
                                fill.greenF() + (on.greenF() - fill.greenF()) * _position,
                                fill.blueF() + (on.blueF() - fill.blueF()) * _position);
    }
    if (!isEnabled())
        painter.setOpacity(0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal knob = track.height() - 6;
    const qreal x = track.left() + 3 + (track.width() - knob - 6) * _position;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
    if (hasFocus()) {
        painter.setPen(QPen(p.accent, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), track.height() / 2 + 1, track.height() / 2 + 1);
    }
}

} // namespace quenlith
