#pragma once

#include "ui/review/ReviewState.h"

#include <QList>
#include <QWidget>

class QToolButton;

namespace quenlith::review {

// The row of the review pane's tabs (Transcript, Summary, Translation). To
// assistive technologies it is a page tab list and each button a page tab,
// selected while its page shows. It keeps no page of its own: chosen() asks
// for a page and setCurrent() shows which one is open.
class ReviewTabs : public QWidget {
    Q_OBJECT
public:
    explicit ReviewTabs(QWidget *parent = nullptr);

    QToolButton *button(ReviewTab tab) const { return _buttons[int(tab)]; }
    void setCurrent(ReviewTab tab);

signals:
    void chosen(ReviewTab tab);

private:
    QList<QToolButton *> _buttons;
    ReviewTab _current = ReviewTab::Transcript;
};

} // namespace quenlith::review
