#include "StoreBanner.h"

#include "ui/Theme.h"
#include "ui/widgets/SymbolLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace quenlith {

StoreBanner::StoreBanner(const QString &name, QWidget *parent) : QFrame(parent)
{
    setObjectName(name + QStringLiteral("Banner"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 8, 10);
    auto *icon = new SymbolLabel(QStringLiteral("⚠️"), this);
    icon->setAlignment(Qt::AlignTop);
    _label = new QLabel(this);
    _label->setObjectName(name + QStringLiteral("Text"));
    _label->setFont(Theme::font(12));
    _label->setWordWrap(true);
    _label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *close = new QToolButton(this);
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Dismiss"));
    close->setAccessibleName(QStringLiteral("Dismiss"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QWidget::hide);
    row->addWidget(icon);
    row->addWidget(_label, 1);
    row->addWidget(close, 0, Qt::AlignTop);
}

void StoreBanner::setText(const QString &text)
{
    _label->setText(text);
    setAccessibleName(text);
}

} // namespace quenlith
