#pragma once

#include <QObject>
#include <QTimer>

namespace quenlith {
class TranscriptionService;
}

namespace quenlith::review {

class PlaybackController;
class ReviewState;

// Keeps the transcript with the playback: the row being spoken is
// highlighted and brought into view, except for five seconds after the user
// scrolled or clicked a row; for two seconds after a click, position reports
// (which may still be from before the seek) do not move the highlight.
class TranscriptFollower : public QObject {
    Q_OBJECT
public:
    TranscriptFollower(ReviewState &review, PlaybackController &playback, const TranscriptionService &service,
                       QObject *parent = nullptr);

    // A click on row `index`: highlight it and seek there.
    void rowClicked(int index);
    // A word of row `index` clicked: plays from `seconds`, when it was said.
    void wordClicked(int index, double seconds);
    // The user scrolled the rows: following pauses for five seconds.
    void pauseFollowing();
    // Following back on (the player bar's button), and the highlighted row into view.
    void resumeFollowing();
    void jumpToCurrent();

signals:
    // Bring row `index` into view (its top at 30 % of the height, animated).
    void scrollToRowRequested(int index);

private:
    // Row `index` marked and the player moved to `seconds` (at most the end).
    void playFrom(int index, double seconds);
    // A position report of the player (milliseconds): the spoken row is highlighted.
    void _updateActiveSegment(qint64 positionMs);
    // The open file's length in milliseconds: the player's, else the probed one; 0 when unknown.
    qint64 mediaLength() const;

    ReviewState &_review;
    PlaybackController &_playback;
    const TranscriptionService &_service;
    QTimer _autoScrollResumeTimer;
    qint64 _ignorePositionUntil = 0;
};

} // namespace quenlith::review
