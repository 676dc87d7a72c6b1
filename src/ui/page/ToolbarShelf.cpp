#include "ui/page/ToolbarShelf.h"

#include "ui/page/ActionToolbar.h"

#include <QScrollBar>

namespace quenlith::page {

ToolbarShelf::ToolbarShelf(ActionToolbar *toolbar, QWidget *parent) : QScrollArea(parent), _toolbar(toolbar)
{
    setObjectName(QStringLiteral("toolbarShelf"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setFocusPolicy(Qt::NoFocus); // the toolbar's buttons take the focus, not the shelf
    setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    setWidget(toolbar);
}

void ToolbarShelf::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // The width without a scroll bar: the one the toolbar is to fit.
    _toolbar->fitInto(width() - frameWidth() * 2);
}

} // namespace quenlith::page
