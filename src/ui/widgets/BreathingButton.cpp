#include "BreathingButton.h"

#include "Icons.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace quenlith {

BreathingButton::BreathingButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent), _breath(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::font(11, QFont::DemiBold));
    _breath->setStartValue(0.22);
    _breath->setKeyValueAt(0.5, 0.5);
    _breath->setEndValue(0.22);
    _breath->setDuration(2400);
    _breath->setLoopCount(-1);
    connect(_breath, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _glow = value.toReal();
        update();
    });
}

void BreathingButton::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    if (isEnabled())
        _breath->start();
}

void BreathingButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    _breath->stop();
    _glow = 0.3;
    update();
}

QSize BreathingButton::sizeHint() const
{
    return sizeHintFor(text());
}

QSize BreathingButton::sizeHintFor(const QString &text) const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text) + 24 * 2 + 22, metrics.height() + 12 * 2 + 6};
}

void BreathingButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled())
            _breath->stop();
        update();
    }
}

void BreathingButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect()).adjusted(3, 3, -3, -3);
    const qreal radius = pill.height() / 2;
    if (isEnabled()) {
        QColor glow = Theme::palette().accent;
        for (int i = 3; i >= 1; --i) {
            glow.setAlphaF(float(_glow * 0.25 * (4 - i)));
            painter.setPen(Qt::NoPen);
            painter.setBrush(glow);
            painter.drawRoundedRect(pill.adjusted(-i, -i + 1, i, i + 1), radius + i, radius + i);
        }
    }
    QLinearGradient fill(pill.topLeft(), pill.bottomRight());
    fill.setColorAt(0, Theme::kSeed);
    fill.setColorAt(1, QColor(0x3B, 0x82, 0xF6));
    painter.setOpacity(isEnabled() ? (isDown() ? 0.85 : 1.0) : 0.45);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(pill, radius, radius);
    if (hasFocus()) { // a ring in the focus colour on the pill's edge, a white one inside it
        painter.setOpacity(1.0);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::focusRing(), 2.5));
        painter.drawRoundedRect(pill.adjusted(1.25, 1.25, -1.25, -1.25), radius - 1.25, radius - 1.25);
        painter.setPen(QPen(Qt::white, 1.5));
        painter.drawRoundedRect(pill.adjusted(3.5, 3.5, -3.5, -3.5), radius - 3.5, radius - 3.5);
        painter.setOpacity(isEnabled() ? (isDown() ? 0.85 : 1.0) : 0.45);
    }
    const QFontMetricsF metrics(font());
    const qreal width = 14 + 8 + metrics.horizontalAdvance(text());
    const qreal left = pill.center().x() - width / 2;
    Icons::paint(painter, Icons::Glyph::Play, QRectF(left, pill.center().y() - 7, 14, 14), Qt::white);
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(QRectF(left + 22, pill.top(), width, pill.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace quenlith
