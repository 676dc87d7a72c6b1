#include "TypingIndicator.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace quenlith {

TypingIndicator::TypingIndicator(QWidget *parent) : QWidget(parent), _animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("typingIndicator"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _animation->setDuration(1000);
    _animation->setKeyValueAt(0.0, 1.0);
    _animation->setKeyValueAt(0.5, 0.3);
    _animation->setKeyValueAt(1.0, 1.0);
    _animation->setEasingCurve(QEasingCurve::InOutSine);
    _animation->setLoopCount(-1);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _opacity = value.toReal();
        update();
    });
}

QSize TypingIndicator::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QLatin1Char('_')) + 2, metrics.height()};
}

void TypingIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(_opacity);
    painter.setFont(font());
    painter.setPen(Theme::palette().text);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("_"));
}

void TypingIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _animation->start();
}

void TypingIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _animation->stop();
}

} // namespace quenlith
