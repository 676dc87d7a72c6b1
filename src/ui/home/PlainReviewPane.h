#pragma once

#include <QWidget>

namespace quenlith::home {

class HomePageState;

// The review pane without panels: shown when the normal pane cannot be built.
class PlainReviewPane : public QWidget {
    Q_OBJECT
public:
    explicit PlainReviewPane(HomePageState &state, QWidget *parent = nullptr);

    QWidget *toolbarSlot() const { return _toolbarSlot; }

private:
    QWidget *_toolbarSlot;
};

} // namespace quenlith::home
