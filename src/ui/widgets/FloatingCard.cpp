#include "FloatingCard.h"

#include "ui/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace quenlith {

FloatingCard::FloatingCard(QWidget *parent)
    : QWidget(parent), _hoverAnimation(new QVariantAnimation(this)), _selectionAnimation(new QVariantAnimation(this))
{
    setMinimumHeight(kMinimumHeight);
    setContentsMargins(kPadding, kPadding, kPadding, kPadding + kSpacingBelow);
    setAttribute(Qt::WA_Hover);
    for (QVariantAnimation *animation : {_hoverAnimation, _selectionAnimation}) {
        animation->setDuration(200);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
    }
    connect(_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _hover = v.toReal();
        update();
    });
    connect(_selectionAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _selection = v.toReal();
        update();
    });
}

void FloatingCard::animate(QVariantAnimation *animation, qreal to)
{
    animation->stop();
    animation->setStartValue(animation == _hoverAnimation ? _hover : _selection);
    animation->setEndValue(to);
    animation->start();
}

void FloatingCard::setSelected(bool selected)
{
    if (selected == _selected)
        return;
    _selected = selected;
    animate(_selectionAnimation, selected ? 1.0 : 0.0);
}

void FloatingCard::paintCard(QPainter &painter, const QRectF &box, qreal hover, qreal selection)
{
    const Theme::Palette &p = Theme::palette();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor shade = p.shadow;
    const qreal strength = shade.alphaF() * (0.5 + hover);
    for (int i = 1; i <= 3; ++i) {
        shade.setAlphaF(float(strength * (4 - i) / 8.0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawRoundedRect(box.adjusted(-i + 1, -i + 2 + hover, i - 1, i + 1 + 2 * hover), kRadius + i, kRadius + i);
    }
    QColor fill(Qt::white);
    fill.setAlphaF(float(p.dark ? 0.06 + 0.06 * selection + 0.03 * hover : 0.72 + 0.25 * selection + 0.05 * hover));
    painter.setBrush(fill);
    QColor border = selection > 0 ? p.accent : p.glassBorder;
    if (selection > 0)
        border.setAlphaF(float(0.25 + 0.5 * selection));
    painter.setPen(QPen(border, selection > 0 ? 1.5 : 1.0));
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.restore();
}

void FloatingCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCard(painter, QRectF(rect()).adjusted(2, 1, -2, -kSpacingBelow), _hover, _selection);
}

void FloatingCard::enterEvent(QEnterEvent *)
{
    animate(_hoverAnimation, 1.0);
}

void FloatingCard::leaveEvent(QEvent *)
{
    animate(_hoverAnimation, 0.0);
}

void FloatingCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

} // namespace quenlith
