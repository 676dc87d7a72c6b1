#include "BackgroundCompaction.h"

#include "core/FileIo.h"
#include "core/Failure.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace quenlith {

using namespace FileIo;

namespace {

// Frames appended during the copy are caught up until no more than this is
// left: the owner copies the rest while it swaps the files, so that stays brief.
constexpr qint64 kLeftForTheOwner = 1 << 20;

} // namespace

BackgroundCompaction::BackgroundCompaction(int source, QString compactionPath, std::vector<Frame> frames,
                                           qint64 snapshotEnd, std::function<void()> finished)
    : _source(source), _compactionPath(std::move(compactionPath)), _frames(std::move(frames)),
      _snapshotEnd(snapshotEnd), _copiedEnd(snapshotEnd), _published(snapshotEnd), _finished(std::move(finished))
{
    _worker = std::thread([this] { run(); });
}

BackgroundCompaction::~BackgroundCompaction()
{
    stop();
    ::close(_source);
    if (_copy >= 0)
        ::close(_copy);
}

void BackgroundCompaction::stop()
{
    {
        // The lock that `finished` is called under: from here on it has
        // been called or never will be.
        const std::lock_guard<std::mutex> lock(_mutex);
        _cancelled = true;
    }
    if (_worker.joinable())
        _worker.join();
}

void BackgroundCompaction::discardCopy()
{
    if (_copy >= 0)
        ::unlink(native(_compactionPath).constData());
}

bool BackgroundCompaction::isDone() const
{
    const std::lock_guard<std::mutex> lock(_mutex);
    return _done;
}

void BackgroundCompaction::wait()
{
    std::unique_lock<std::mutex> lock(_mutex);
    _doneChanged.wait(lock, [this] { return _done; });
}

void BackgroundCompaction::run()
{
    try {
        _copy = ::open(native(_compactionPath).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (_copy < 0)
            throw Failure(QStringLiteral("Cannot create compaction file %1: %2").arg(_compactionPath, lastSystemError()));
        copySnapshot();
        for (qint64 end = _published.load(std::memory_order_acquire); end - _copiedEnd > kLeftForTheOwner;
             end = _published.load(std::memory_order_acquire))
            catchUp(end);
        if (_cancelled)
            throw Failure(QStringLiteral("stopped"));
        // The copy must be on disk before it replaces the store file, or a
        // power cut could leave an empty store behind the rename.
        syncFile(_copy);
    } catch (const Failure &error) {
        _error = error.message();
    }
    const std::lock_guard<std::mutex> lock(_mutex);
    _done = true;
    _doneChanged.notify_all();
    if (_finished && !_cancelled)
        _finished();
}

void BackgroundCompaction::copySnapshot()
{
    _newPositions.reserve(_frames.size());
    for (const Frame &frame : _frames) {
        if (_cancelled)
            throw Failure(QStringLiteral("stopped"));
        copyRange(_source, frame.position, frame.length, _copy, _snapshotBytes);
        _newPositions.push_back(_snapshotBytes);
        _snapshotBytes += frame.length;
    }
}

void BackgroundCompaction::catchUp(qint64 until)
{
    if (_cancelled)
        throw Failure(QStringLiteral("stopped"));
    copyRange(_source, _copiedEnd, until - _copiedEnd, _copy, _snapshotBytes + (_copiedEnd - _snapshotEnd));
    _copiedEnd = until;
}

std::optional<qint64> BackgroundCompaction::newPosition(qint64 position) const
{
    if (position >= _snapshotEnd)
        return _snapshotBytes + (position - _snapshotEnd);
    const auto found = std::lower_bound(_frames.begin(), _frames.end(), position,
                                        [](const Frame &frame, qint64 at) { return frame.position < at; });
    if (found == _frames.end() || found->position != position)
        return std::nullopt;
    return _newPositions[size_t(found - _frames.begin())];
}

int BackgroundCompaction::takeCopy()
{
    const int copy = _copy;
    _copy = -1;
    return copy;
}

} // namespace quenlith
