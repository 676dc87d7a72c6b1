/*
 * Paints a checkable card button by hand: a rounded box, a tinted tile with a glyph, the title and
 * subtitle, and on the right a tick mark, an empty circle, or a "Not generated yet" pill when
 * disabled. Its colour is a member pointer into Theme's palette that is read at paint time, so an
 * appearance switch shows on the next repaint.
 */
#include "CheckableExportCard.h"

#include "ui/Theme.h"
#include "ui/widgets/CardText.h"
#include "ui/widgets/PressScale.h"

#include <QPainter>
#include <QPainterPath>

namespace quenlith {

namespace {

// Sets the alpha outright instead of blending, so palette colours become translucent tints.
QColor mixed(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

CheckableExportCard::CheckableExportCard(const QString &title, Icons::Glyph glyph, QWidget *parent)
    : QAbstractButton(parent), _glyph(glyph), _press(new PressScale(this))
{
    setText(title);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    // Ticking goes through PressScale's activated signal, because nextCheckState does nothing. The
    // handler ignores the signal while the card is disabled.
    connect(_press, &PressScale::activated, this, [this] {
        if (isEnabled())
            setChecked(!isChecked());
    });
}

void CheckableExportCard::setSubtitle(const QString &subtitle)
{
    _subtitle = subtitle;
    setAccessibleDescription(subtitle);
    update();
}

void CheckableExportCard::setColorRole(QColor Theme::Palette::*role)
{
    _color = role;
    update();
}

void CheckableExportCard::paintEvent(QPaintEvent *)
{
    const Theme::Palette &p = Theme::palette();
    const bool enabled = isEnabled();
    // A checked but disabled card is drawn as unticked.
    const bool ticked = isChecked() && enabled;
    const QColor color = p.*_color;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    _press->apply(painter);
    if (!enabled)
        painter.setOpacity(0.5);

    // Inset by one pixel so the two-pixel ticked border is not clipped at the widget edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(ticked ? color : (underMouse() && enabled ? mixed(color, 0.45) : p.cardBorder),
                        ticked ? 2.0 : 1.0));
    painter.setBrush(ticked ? mixed(color, p.dark ? 0.16 : 0.07) : p.cardFill);
    painter.drawRoundedRect(box, 14, 14);
    if (hasFocus()) {
        painter.setPen(QPen(mixed(p.accent, 0.6), 1.5, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(3, 3, -3, -3), 11, 11);
    }

    // The symbol on a tinted tile.
    const QRectF tile(box.left() + 14, box.center().y() - 20, 40, 40);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mixed(color, p.dark ? 0.22 : 0.12));
    painter.drawRoundedRect(tile, 11, 11);
    // The glyph fills the 40 px tile less 9 px on each side, which leaves 22 by 22.
    Icons::paint(painter, _glyph, tile.adjusted(9, 9, -9, -9), color);

    const qreal textLeft = tile.right() + 12;
    // Room kept on the right is 42 px for the mark or 104 px for the badge. At the 250 px size
    // hint, box.right() is 249 and textLeft is 67, so the text gets 140 px when the card is
    // enabled.
    const qreal indicatorWidth = enabled ? 42 : 104;
    CardText::paint(painter, QRectF(textLeft, box.top(), box.right() - indicatorWidth - textLeft, box.height()), text(),
                    _subtitle);

    if (!enabled) {
        QFont badgeFont = Theme::font(8, QFont::DemiBold);
        const QString badge = QStringLiteral("Not generated yet");
        // The pill is the badge text's width plus 8 px on each side, placed 12 px from the right
        // and 10 px from the top.
        const qreal badgeWidth = QFontMetricsF(badgeFont).horizontalAdvance(badge) + 16;
        const QRectF pill(box.right() - 12 - badgeWidth, box.top() + 10, badgeWidth, 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.track);
        painter.drawRoundedRect(pill, 10, 10);
        painter.setPen(p.mutedText);
        painter.setFont(badgeFont);
        painter.drawText(pill, Qt::AlignCenter, badge);
        // A disabled card stops here, with no tick and no circle.
        return;
    }
    const QRectF mark(box.right() - 34, box.center().y() - 11, 22, 22);
    if (ticked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(mark);
        Icons::paint(painter, Icons::Glyph::Check, mark.adjusted(4, 4, -4, -4), Qt::white);
    } else {
        painter.setPen(QPen(p.mutedText, 1.6));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
    }
}

} // namespace quenlith
