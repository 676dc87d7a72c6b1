#include "ui/review/ReviewPane.h"

#include "ui/widgets/CenteredNotice.h"
#include "ui/Theme.h"
#include "ui/review/PlaybackController.h"
#include "ui/review/PlayerBar.h"
#include "ui/review/ReviewFrame.h"

#include <QHBoxLayout>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quenlith::review {

ReviewPane::ReviewPane(const ReviewFrame::Parts &parts, QWidget *parent)
    : GlassContainer(parent, 20), _review(parts.review), _toolbarSlot(new QWidget(this)), _content(new QStackedWidget(this)),
      _placeholder(new CenteredNotice(Icons::Glyph::File, QStringLiteral("The converted text will be displayed here"), {},
                                      this)),
      _frame(new ReviewFrame(parts, this)), _player(new PlayerBar(parts.review, parts.playback, parts.follower, this))
{
    setObjectName(QStringLiteral("reviewPane"));
    setFill([] { return Theme::palette().reviewPaneFill; });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 12, 8, 8);
    column->setSpacing(6);
    _toolbarSlot->setObjectName(QStringLiteral("toolbarSlot"));
    _toolbarSlot->setFixedHeight(68);
    new QHBoxLayout(_toolbarSlot);
    _toolbarSlot->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_toolbarSlot);
    _placeholder->setObjectName(QStringLiteral("reviewPlaceholder"));
    _content->addWidget(_placeholder);
    _content->addWidget(_frame);
    column->addWidget(_content, 1);
    // The pane's glass lies inside its shadow: keep the bar as far from its
    // edge at the bottom as at the sides.
    auto *barRow = new QHBoxLayout;
    barRow->setContentsMargins(4, 0, 4, 6);
    barRow->addWidget(_player);
    column->addLayout(barRow);
    // Space plays and pauses, unless an editor or a control takes it.
    auto *space = new QShortcut(QKeySequence(Qt::Key_Space), this);
    space->setContext(Qt::WidgetWithChildrenShortcut);
    PlaybackController &playback = parts.playback;
    connect(space, &QShortcut::activated, &playback, [this, &playback] {
        if (_review.shownFile() && !_review.isEditing())
            playback.play();
    });
    connect(&_review, &ReviewState::shownFileChanged, this, &ReviewPane::refresh);
    refresh();
}

void ReviewPane::refresh()
{
    const bool open = _review.shownFile().has_value();
    _content->setCurrentWidget(open ? static_cast<QWidget *>(_frame) : _placeholder);
    _player->setVisible(open);
}

} // namespace quenlith::review
