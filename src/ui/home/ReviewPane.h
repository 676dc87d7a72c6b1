#pragma once

#include "ui/widgets/GlassContainer.h"

class QStackedWidget;

namespace quenlith::home {

class CenteredNotice;
class HomePageState;

// The review pane: room for the action toolbar at the top, then the file's
// preview, or the placeholder while no file is open.
class ReviewPane : public GlassContainer {
    Q_OBJECT
public:
    explicit ReviewPane(HomePageState &state, QWidget *parent = nullptr);

    // The slot the action toolbar sits in, centred, 12 px from the top.
    QWidget *toolbarSlot() const { return _toolbarSlot; }

private:
    void refresh();

    HomePageState &_state;
    QWidget *_toolbarSlot;
    QStackedWidget *_content;
    CenteredNotice *_placeholder;
};

} // namespace quenlith::home
