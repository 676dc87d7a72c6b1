#pragma once

#include "ui/widgets/GlassContainer.h"

class QStackedWidget;

#include "ReviewFrame.h"

namespace quenlith {
class CenteredNotice;
}

namespace quenlith::review {

class PlayerBar;

// The review pane: room for the action toolbar at the top, then the open
// file (its frame and the player bar), or the placeholder while none is open.
class ReviewPane : public GlassContainer {
    Q_OBJECT
public:
    explicit ReviewPane(const ReviewFrame::Parts &parts, QWidget *parent = nullptr);

    // The slot the action toolbar sits in, centred, 12 px from the top.
    QWidget *toolbarSlot() const { return _toolbarSlot; }
    review::ReviewFrame *frame() const { return _frame; }
    review::PlayerBar *playerBar() const { return _player; }

private:
    void refresh();

    ReviewState &_review;
    QWidget *_toolbarSlot;
    QStackedWidget *_content;
    CenteredNotice *_placeholder;
    review::ReviewFrame *_frame;
    review::PlayerBar *_player;
};

} // namespace quenlith::review
