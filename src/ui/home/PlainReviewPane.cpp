#include "PlainReviewPane.h"

#include "CenteredNotice.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quenlith::home {

PlainReviewPane::PlainReviewPane(HomePageState &, QWidget *parent) : QWidget(parent), _toolbarSlot(new QWidget(this))
{
    setObjectName(QStringLiteral("plainReviewPane"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 12, 24, 24);
    _toolbarSlot->setFixedHeight(68);
    new QHBoxLayout(_toolbarSlot);
    _toolbarSlot->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_toolbarSlot);
    column->addWidget(new CenteredNotice(Icons::Glyph::File, QStringLiteral("The converted text will be displayed here"), {}, this));
}

} // namespace quenlith::home
