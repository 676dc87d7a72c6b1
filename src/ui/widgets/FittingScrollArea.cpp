#include "FittingScrollArea.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace quenlith {

FittingScrollArea::FittingScrollArea(QWidget *content, QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setWidget(content);
    // The dialog's own background shows through.
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
}

QSize FittingScrollArea::sizeHint() const
{
    // QScrollArea's own hint stops at 24 lines of text.
    const QSize content = widget() ? widget()->sizeHint() : QSize();
    return QSize(content.width() + verticalScrollBar()->sizeHint().width(), content.height());
}

QSize FittingScrollArea::minimumSizeHint() const
{
    const QSize content = widget() ? widget()->minimumSizeHint() : QSize();
    return QSize(content.width(), std::min(content.height(), 120));
}

bool FittingScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // Content that grows or shrinks (a row shown or hidden) changes the hint.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

} // namespace quenlith
