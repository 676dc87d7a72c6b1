#pragma once

#include <QRectF>
#include <QString>

class QPainter;

namespace quenlith::CardText {

// A card's title over its muted subtitle (on up to two lines), centred on
// `area`'s height and cut with an ellipsis to its width.
void paint(QPainter &painter, const QRectF &area, const QString &title, const QString &subtitle,
           double titlePointSize = 10.5);

} // namespace quenlith::CardText
