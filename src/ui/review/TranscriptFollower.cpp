#include "TranscriptFollower.h"

#include "core/DiagnosticLog.h"
#include "platform/Platform.h"
#include "services/TranscriptionService.h"
#include "ui/home/HomePageState.h"

#include <algorithm>

namespace quenlith::review {

namespace {

qint64 nowMs()
{
    return Platform::clock().nowMs();
}

} // namespace

TranscriptFollower::TranscriptFollower(home::HomePageState &state, QObject *parent) : QObject(parent), _state(state)
{
    _autoScrollResumeTimer.setSingleShot(true);
    _autoScrollResumeTimer.setInterval(5000);
    connect(&_autoScrollResumeTimer, &QTimer::timeout, this, [this] {
        _state._autoScrollEnabled = true;
        emit _state.highlightChanged();
    });
}

void TranscriptFollower::_updateActiveSegment(qint64 positionMs)
{
    if (nowMs() < _state._ignorePositionUntil)
        return;
    if (!_state._isPlaying)
        return;
    if (_state._segments.isEmpty())
        return;
    const std::optional<int> row = TranscriptView::rowAt(_state._segments, double(positionMs) / 1000.0);
    if (!row || row == _state._activeSegmentIndex)
        return;
    logLine(QStringLiteral("✨ SYNC: Index %1 (time: %2s)").arg(*row).arg(positionMs / 1000));
    _state._activeSegmentIndex = row;
    emit _state.highlightChanged();
    if (_state._autoScrollEnabled)
        emit _scrollToSegment(*row);
}

void TranscriptFollower::rowClicked(int index)
{
    if (index < 0 || index >= _state._segments.size())
        return;
    const TranscriptLine &line = _state._segments[index];
    logLine(QStringLiteral("🎯 Row %1 clicked (%2 s)").arg(index).arg(line.time));
    // A marker past the end (a hand-written one, say) goes to the end, not beyond.
    qint64 target = qint64(line.time * 1000);
    const qint64 length = mediaLength();
    if (length > 0)
        target = std::min(target, length);
    _state._ignorePositionUntil = nowMs() + 2000;
    _state._activeSegmentIndex = index;
    _state._position = target;
    emit _state.highlightChanged();
    emit _state.playerChanged();
    _onUserScroll();
    emit seekRequested(target);
}

qint64 TranscriptFollower::mediaLength() const
{
    if (_state._duration > 0)
        return _state._duration;
    if (!_state._selectedFilePath)
        return 0;
    for (const std::shared_ptr<VideoFile> &entry : _state.transcriptionService().queue())
        if (entry->file == *_state._selectedFilePath && entry->duration)
            return qint64(*entry->duration * 1000);
    return 0;
}

void TranscriptFollower::_onUserScroll()
{
    if (!_state._autoScrollEnabled)
        return; // the five seconds count from the first movement
    _state._autoScrollEnabled = false;
    emit _state.highlightChanged();
    _autoScrollResumeTimer.start();
}

void TranscriptFollower::resumeFollowing()
{
    _autoScrollResumeTimer.stop();
    _state._autoScrollEnabled = true;
    emit _state.highlightChanged();
    jumpToCurrent();
}

void TranscriptFollower::jumpToCurrent()
{
    if (_state._activeSegmentIndex)
        emit _scrollToSegment(*_state._activeSegmentIndex);
}

} // namespace quenlith::review
