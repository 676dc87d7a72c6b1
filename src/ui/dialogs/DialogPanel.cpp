/*
 * Paints a dialog's rounded surface itself, using the card border and surface colours of the
 * current palette.
 */
#include "DialogPanel.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace quenlith {

DialogPanel::DialogPanel(QWidget *parent, bool sheet) : QFrame(parent), _sheet(sheet)
{
    setObjectName(QStringLiteral("dialogPanel"));
    // Turned off so that no style-sheet background paints under the custom one.
    setAttribute(Qt::WA_StyledBackground, false);
}

void DialogPanel::paintEvent(QPaintEvent *)
{
    const Theme::Palette &p = Theme::palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, _sheet ? 20 : -0.5); // a sheet's lower corners run off the window
    painter.setPen(QPen(p.cardBorder, 1));
    painter.setBrush(p.surface);
    painter.drawRoundedRect(box, 18, 18);
}

} // namespace quenlith
