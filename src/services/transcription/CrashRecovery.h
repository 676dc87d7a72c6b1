#pragma once

#include <QString>
#include <functional>

namespace quenlith {

class AutoSaveJournal;
class ChunkProgressRecords;
class MediaQueue;

// What the end of an earlier run left behind: a chunk marked as in progress
// that did not complete is taken as the chunk the engine (or the app) died
// in. It is skipped (the resume point moves past it, a marker goes into the
// file's transcript.txt), and the file, when listed, is marked failed and
// resumable. Marks of runs going on now are left alone.
class CrashRecovery {
public:
    struct Parts {
        ChunkProgressRecords &chunks;
        MediaQueue &queue;
        AutoSaveJournal &journal;
        // Whether the chunked run of the file with this key is going on now.
        std::function<bool(const QString &fileKey)> isRunning;
        std::function<void(const QString &text)> statusMessage;
    };
    explicit CrashRecovery(Parts parts);

    // Never fails: what cannot be read or written is logged.
    void run();

private:
    Parts _parts;
};

} // namespace quenlith
