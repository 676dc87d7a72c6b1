#include "HomePage.h"

#include "ui/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quenlith {

HomePage::HomePage(StoreRegistry &stores, QWidget *parent) : QWidget(parent), _stores(stores)
{
    setObjectName(QStringLiteral("homePage"));
    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    auto *icon = new QLabel(QStringLiteral("🎬"), this);
    icon->setFont(Theme::font(48));
    icon->setAlignment(Qt::AlignCenter);
    auto *title = new QLabel(QStringLiteral("Quenlith"), this);
    title->setFont(Theme::font(22, QFont::Bold));
    title->setAlignment(Qt::AlignCenter);
    auto *text = new QLabel(QStringLiteral("Your library of recordings will appear here."), this);
    text->setFont(Theme::font(13));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::colorName(Theme::kMutedText)));
    column->addWidget(icon);
    column->addSpacing(12);
    column->addWidget(title);
    column->addSpacing(8);
    column->addWidget(text);
    column->addStretch(1);
}

} // namespace quenlith
