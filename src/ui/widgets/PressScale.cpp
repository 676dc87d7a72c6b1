#include "PressScale.h"

#include <QAbstractButton>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace quenlith {

namespace {
constexpr qreal kPressedScale = 0.95;
constexpr int kAnimationMs = 150;
constexpr int kActionDelayMs = 100;
} // namespace

PressScale::PressScale(QAbstractButton *button)
    : QObject(button), _button(button), _animation(new QVariantAnimation(this))
{
    _animation->setDuration(kAnimationMs);
    _animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _scale = value.toReal();
        _button->update();
    });
    connect(button, &QAbstractButton::pressed, this, [this] { animateTo(kPressedScale); });
    connect(button, &QAbstractButton::released, this, [this] { animateTo(1.0); });
    connect(button, &QAbstractButton::clicked, this,
            [this] { QTimer::singleShot(kActionDelayMs, this, &PressScale::activated); });
}

void PressScale::animateTo(qreal scale)
{
    _animation->stop();
    _animation->setStartValue(_scale);
    _animation->setEndValue(scale);
    _animation->start();
}

void PressScale::apply(QPainter &painter) const
{
    if (qFuzzyCompare(_scale, 1.0))
        return;
    const QPointF centre = QRectF(_button->rect()).center();
    painter.translate(centre);
    painter.scale(_scale, _scale);
    painter.translate(-centre);
}

} // namespace quenlith
