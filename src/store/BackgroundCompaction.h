#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <optional>
#include <mutex>
#include <thread>
#include <vector>

namespace quenlith {

// The copy half of a store's compaction, on a worker thread of its own: the
// live frames of a snapshot of the index are copied byte for byte into the
// compaction file, then the frames the owner appended meanwhile, and the
// copy is written to disk. The owner keeps reading and appending to the store
// file all along; swapping the files is the owner's (see RecordStore).
class BackgroundCompaction {
public:
    struct Frame {
        qint64 position = 0;
        std::uint32_t length = 0;
    };

    // Starts at once. `source` is a descriptor of the store file, owned from
    // now on; `frames` are the snapshot's live frames sorted by position, all
    // before `snapshotEnd`, the end of the store file at the snapshot.
    // `finished` is called on the worker thread when the copy is done or has
    // failed, unless cancel() came first.
    BackgroundCompaction(int source, QString compactionPath, std::vector<Frame> frames, qint64 snapshotEnd,
                         std::function<void()> finished);
    // Waits for the worker and closes the descriptors it still owns. Closing
    // the last descriptor of a large file that is gone frees its blocks,
    // which takes a while: the owner lets another thread do it.
    ~BackgroundCompaction();

    // Stops a copy under way at its next frame and waits for the worker;
    // `finished` is not called from now on.
    void stop();
    BackgroundCompaction(const BackgroundCompaction &) = delete;
    BackgroundCompaction &operator=(const BackgroundCompaction &) = delete;

    // The owner appended whole frames up to `end` of the store file.
    void appended(qint64 end) { _published.store(end, std::memory_order_release); }

    bool isDone() const;
    void wait();

    // Only once done:
    // Why the copy failed; empty when it succeeded.
    const QString &error() const { return _error; }
    qint64 snapshotEnd() const { return _snapshotEnd; }
    // The store-file offset up to which the frames appended after the
    // snapshot were copied; they follow the snapshot's frames in the copy.
    qint64 copiedEnd() const { return _copiedEnd; }
    // Where the store-file offset `position` lies in the copy. For a
    // snapshot frame, none when `position` starts none of them.
    std::optional<qint64> newPosition(qint64 position) const;
    // Copies the frames appended after copiedEnd() up to `end`, on the
    // owner's thread while it swaps the files. Throws Failure.
    void copyRest(qint64 end) { catchUp(end); }
    // Hands the copy's descriptor (open for reading and writing) to the owner.
    int takeCopy();
    // A copy that will not be used: its file is deleted now, so that no later
    // compaction finds it.
    void discardCopy();
    const QString &compactionPath() const { return _compactionPath; }

private:
    void run();
    void copySnapshot();
    void catchUp(qint64 until);

    int _source;
    int _copy = -1;
    QString _compactionPath;
    std::vector<Frame> _frames;
    std::vector<qint64> _newPositions; // of _frames, in the copy
    qint64 _snapshotEnd;
    qint64 _snapshotBytes = 0;
    qint64 _copiedEnd;
    std::atomic<qint64> _published;
    std::atomic<bool> _cancelled{false};
    QString _error;
    std::function<void()> _finished;

    mutable std::mutex _mutex;
    std::condition_variable _doneChanged;
    bool _done = false;
    std::thread _worker;
};

} // namespace quenlith
