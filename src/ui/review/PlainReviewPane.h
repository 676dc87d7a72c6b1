#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTextBrowser;

namespace quenlith {
class CenteredNotice;
}

namespace quenlith::review {

class PlaybackController;
class ReviewState;
class ReviewTexts;

// The review pane without panels: shown when the normal pane cannot be
// built. The open file's transcript as plain text (at most 500 px high), with
// "Toggle Timestamps" and "Close Preview"; no tabs, no editing, no player.
class PlainReviewPane : public QWidget {
    Q_OBJECT
public:
    PlainReviewPane(ReviewState &review, const ReviewTexts &texts, PlaybackController &playback,
                    QWidget *parent = nullptr);

    QWidget *toolbarSlot() const { return _toolbarSlot; }

private:
    void refresh();

    ReviewState &_review;
    const ReviewTexts &_texts;
    QWidget *_toolbarSlot;
    QWidget *_card;
    QLabel *_name;
    QLabel *_notice;
    QTextBrowser *_text;
    QLabel *_missing;
    CenteredNotice *_placeholder;
};

} // namespace quenlith::review
