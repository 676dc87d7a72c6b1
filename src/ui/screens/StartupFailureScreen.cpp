#include "StartupFailureScreen.h"

#include "ui/Theme.h"
#include "ui/widgets/SymbolLabel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quenlith {

StartupFailureScreen::StartupFailureScreen(const QString &reason, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("startupFailureScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(48, 48, 48, 48);
    column->addStretch(1);
    auto *icon = new SymbolLabel(QStringLiteral("⚠️"), this);
    icon->setFont(Theme::font(40));
    icon->setAlignment(Qt::AlignCenter);
    auto *title = new QLabel(QStringLiteral("Quenlith cannot start"), this);
    title->setFont(Theme::font(20, QFont::Bold));
    title->setAlignment(Qt::AlignCenter);
    auto *text = new QLabel(reason, this);
    text->setObjectName(QStringLiteral("startupFailureReason"));
    text->setFont(Theme::font(13));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(icon);
    column->addSpacing(12);
    column->addWidget(title);
    column->addSpacing(8);
    column->addWidget(text);
    column->addStretch(1);
}

} // namespace quenlith
