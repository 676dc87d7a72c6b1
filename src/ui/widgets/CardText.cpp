#include "CardText.h"

#include "TextLines.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace quenlith::CardText {

void paint(QPainter &painter, const QRectF &area, const QString &title, const QString &subtitle, double titlePointSize)
{
    const Theme::Palette &p = Theme::palette();
    const QFont titleFont = Theme::font(titlePointSize, QFont::DemiBold);
    const QFont subtitleFont = Theme::font(9);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF subtitleMetrics(subtitleFont);
    const QString shownSubtitle = TextLines::elided(subtitle, subtitleFont, int(area.width()), 2);
    const qreal subtitleHeight = subtitleMetrics.height() * (shownSubtitle.count(QLatin1Char('\n')) + 1);
    const qreal top = area.center().y() - (titleMetrics.height() + 2 + subtitleHeight) / 2;
    painter.save();
    painter.setPen(p.text);
    painter.setFont(titleFont);
    painter.drawText(QRectF(area.left(), top, area.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title, Qt::ElideRight, area.width()));
    painter.setPen(p.mutedText);
    painter.setFont(subtitleFont);
    painter.drawText(QRectF(area.left(), top + titleMetrics.height() + 2, area.width(), subtitleHeight),
                     Qt::AlignLeft | Qt::AlignTop, shownSubtitle);
    painter.restore();
}

} // namespace quenlith::CardText
