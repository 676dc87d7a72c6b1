#include "ScreenHeader.h"

#include "ui/Theme.h"
#include "ui/widgets/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace quenlith {

ScreenHeader::ScreenHeader(const QString &title, QWidget *parent) : QWidget(parent), _back(new QToolButton(this))
{
    setObjectName(QStringLiteral("infoHeader"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 24, 10);
    _back->setObjectName(QStringLiteral("backButton"));
    _back->setIcon(Icons::icon(Icons::Glyph::ArrowLeft, Theme::palette().text, 20));
    _back->setIconSize(QSize(20, 20));
    _back->setToolTip(QStringLiteral("Back"));
    _back->setAccessibleName(QStringLiteral("Back"));
    _back->setAutoRaise(true);
    _back->setCursor(Qt::PointingHandCursor);
    connect(_back, &QToolButton::clicked, this, &ScreenHeader::backRequested);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("screenTitle"));
    titleLabel->setFont(Theme::font(24 * 0.75, QFont::DemiBold));
    row->addWidget(_back);
    row->addSpacing(8);
    row->addWidget(titleLabel, 1);
}

} // namespace quenlith
