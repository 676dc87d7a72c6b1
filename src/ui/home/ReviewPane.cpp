/*
 * Lays out the review pane as a glass container: a fixed-height toolbar slot sits above a stacked
 * content area, and the content is refreshed on reviewChanged.
 */
#include "ReviewPane.h"

#include "CenteredNotice.h"
#include "HomePageState.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quenlith::home {

ReviewPane::ReviewPane(HomePageState &state, QWidget *parent)
    : GlassContainer(parent, 20), _state(state), _toolbarSlot(new QWidget(this)), _content(new QStackedWidget(this)),
      _placeholder(new CenteredNotice(Icons::Glyph::File, QStringLiteral("The converted text will be displayed here"), {},
                                      this))
{
    setObjectName(QStringLiteral("reviewPane"));
    setFill([] { return Theme::palette().reviewPaneFill; });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 12, 8, 8);
    column->setSpacing(0);
    _toolbarSlot->setObjectName(QStringLiteral("toolbarSlot"));
    _toolbarSlot->setFixedHeight(68);
    new QHBoxLayout(_toolbarSlot);
    _toolbarSlot->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_toolbarSlot);
    _placeholder->setObjectName(QStringLiteral("reviewPlaceholder"));
    _content->addWidget(_placeholder);
    column->addWidget(_content, 1);
    connect(&state, &HomePageState::reviewChanged, this, &ReviewPane::refresh);
    refresh();
}

void ReviewPane::refresh()
{
    // The placeholder is the only page added to the stack, so every refresh shows it, whatever the
    // state holds.
    _content->setCurrentWidget(_placeholder);
}

} // namespace quenlith::home
