#pragma once

#include <QScrollArea>

namespace quenlith::page {

class ActionToolbar;

// Holds the toolbar over the review pane, centred, and tells it the room it
// has so that it folds instead of being cut; it scrolls sideways only when
// even the folded toolbar is wider than the pane.
class ToolbarShelf : public QScrollArea {
    Q_OBJECT
public:
    explicit ToolbarShelf(ActionToolbar *toolbar, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ActionToolbar *_toolbar;
};

} // namespace quenlith::page
