#include "TranscriptFollower.h"

#include "PlaybackController.h"
#include "ReviewState.h"
#include "core/DiagnosticLog.h"
#include "platform/Platform.h"
#include "services/transcription/TranscriptionService.h"

#include <algorithm>

namespace quenlith::review {

namespace {

qint64 nowMs()
{
    return Platform::clock().nowMs();
}

} // namespace

TranscriptFollower::TranscriptFollower(ReviewState &review, PlaybackController &playback,
                                       const TranscriptionService &service, QObject *parent)
    : QObject(parent), _review(review), _playback(playback), _service(service)
{
    _autoScrollResumeTimer.setSingleShot(true);
    _autoScrollResumeTimer.setInterval(5000);
    connect(&_autoScrollResumeTimer, &QTimer::timeout, this, [this] { _review.setFollowing(true); });
    connect(&playback, &PlaybackController::positionReported, this, &TranscriptFollower::_updateActiveSegment);
}

void TranscriptFollower::_updateActiveSegment(qint64 positionMs)
{
    if (nowMs() < _ignorePositionUntil)
        return;
    if (!_playback.isPlaying())
        return;
    if (_review.rows().isEmpty())
        return;
    const std::optional<int> row = TranscriptView::rowAt(_review.rows(), double(positionMs) / 1000.0);
    if (!row || row == _review.activeRow())
        return;
    logLine(QStringLiteral("✨ SYNC: Index %1 (time: %2s)").arg(*row).arg(positionMs / 1000));
    _review.setActiveRow(row);
    if (_review.isFollowing())
        emit scrollToRowRequested(*row);
}

void TranscriptFollower::rowClicked(int index)
{
    if (index < 0 || index >= _review.rows().size())
        return;
    const TranscriptLine &line = _review.rows()[index];
    logLine(QStringLiteral("🎯 Row %1 clicked (%2 s)").arg(index).arg(line.time));
    playFrom(index, line.time);
}

void TranscriptFollower::wordClicked(int index, double seconds)
{
    if (index < 0 || index >= _review.rows().size())
        return;
    logLine(QStringLiteral("🎯 A word of row %1 clicked (%2 s)").arg(index).arg(seconds));
    playFrom(index, seconds);
}

void TranscriptFollower::playFrom(int index, double seconds)
{
    // A marker past the end (a hand-written one, say) goes to the end, not beyond.
    qint64 target = qint64(seconds * 1000);
    const qint64 length = mediaLength();
    if (length > 0)
        target = std::min(target, length);
    _ignorePositionUntil = nowMs() + 2000;
    _review.setActiveRow(index);
    pauseFollowing();
    _playback.seek(target);
}

qint64 TranscriptFollower::mediaLength() const
{
    if (_playback.length() > 0)
        return _playback.length();
    const std::optional<QString> shown = _review.shownFile();
    if (!shown)
        return 0;
    for (const std::shared_ptr<VideoFile> &entry : _service.queue())
        if (entry->file == *shown && entry->duration)
            return qint64(*entry->duration * 1000);
    return 0;
}

void TranscriptFollower::pauseFollowing()
{
    if (!_review.isFollowing())
        return; // the five seconds count from the first movement
    _review.setFollowing(false);
    _autoScrollResumeTimer.start();
}

void TranscriptFollower::resumeFollowing()
{
    _autoScrollResumeTimer.stop();
    _review.setFollowing(true);
    jumpToCurrent();
}

void TranscriptFollower::jumpToCurrent()
{
    if (_review.activeRow())
        emit scrollToRowRequested(*_review.activeRow());
}

} // namespace quenlith::review
