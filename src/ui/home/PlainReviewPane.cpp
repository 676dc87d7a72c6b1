#include "PlainReviewPane.h"

#include "CenteredNotice.h"

#include <QVBoxLayout>

namespace quenlith::home {

PlainReviewPane::PlainReviewPane(HomePageState &, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("plainReviewPane"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 80, 24, 24);
    column->addWidget(new CenteredNotice(Icons::Glyph::File, QStringLiteral("The converted text will be displayed here"), {}, this));
}

} // namespace quenlith::home
