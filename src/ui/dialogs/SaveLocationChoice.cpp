#include "SaveLocationChoice.h"

#include "ui/Theme.h"
#include "ui/widgets/CardText.h"

#include <QPainter>

namespace quenlith {

SaveLocationChoice::SaveLocationChoice(const QString &title, const QString &subtitle, Icons::Glyph glyph,
                                       QWidget *parent)
    : QAbstractButton(parent), _subtitle(subtitle), _glyph(glyph)
{
    setText(title);
    setAccessibleDescription(subtitle);
    setCheckable(true);
    setAutoExclusive(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

void SaveLocationChoice::paintEvent(QPaintEvent *)
{
    const Theme::Palette &p = Theme::palette();
    const bool chosen = isChecked();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor tint = p.accent;
    tint.setAlphaF(p.dark ? 0.16f : 0.07f);
    painter.setPen(QPen(chosen ? p.accent : (underMouse() ? p.mutedText : p.cardBorder), chosen ? 2.0 : 1.0));
    painter.setBrush(chosen ? tint : p.cardFill);
    painter.drawRoundedRect(box, 12, 12);
    if (hasFocus()) {
        painter.setPen(QPen(p.accent, 1.5, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(3, 3, -3, -3), 9, 9);
    }

    // The round mark: a ring, filled in the middle when chosen.
    const QRectF mark(box.left() + 14, box.center().y() - 9, 18, 18);
    painter.setPen(QPen(chosen ? p.accent : p.mutedText, 1.8));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
    if (chosen) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.accent);
        painter.drawEllipse(mark.adjusted(5, 5, -5, -5));
    }

    const QRectF icon(box.right() - 36, box.center().y() - 11, 22, 22);
    Icons::paint(painter, _glyph, icon, chosen ? p.accent : p.mutedText);

    const qreal textLeft = mark.right() + 12;
    CardText::paint(painter, QRectF(textLeft, box.top(), icon.left() - 10 - textLeft, box.height()), text(), _subtitle,
                    10);
}

} // namespace quenlith
