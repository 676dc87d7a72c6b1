#pragma once

#include "StoreLock.h"
#include "StoreScan.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QObject;

namespace quenlith {

class BackgroundCompaction;

// One named persistent map from text keys to text values, kept as an
// append-only log of checksummed frames (see StoreFrame.h). The index in
// memory holds where each live key's frame lies; values stay in the file and
// are read, checked and decoded when asked for. Not thread-safe: a store is
// used from one thread at a time (it may be opened on another), its owner.
//
// When enough frames are obsolete, a write starts a compaction that copies
// the live frames on a worker thread while the store goes on serving reads
// and appending writes; the owner's event loop then swaps the files (a brief
// step: the frames written meanwhile are copied over and the file renamed).
// A compaction that fails is logged and leaves the store as it is.
class RecordStore {
public:
    static constexpr const char *kExtension = ".qstore";

    // Whenever an open cuts or skips bytes, it first keeps a copy of the file
    // as it was beside it (`<name>.qstore.damaged-<time>`) and logs it.
    enum class OpenMode {
        // Cuts a torn tail (a last write cut short); fails with
        // StoreDamagedError on damage anywhere in the file.
        Normal,
        // As Normal, but damage is repaired: the store is rewritten without
        // the damaged bytes.
        RepairDamage,
        // Read-only: the file is not changed in any way, unreadable bytes are
        // skipped; changes are refused.
        Inspect,
    };

    static QString storeFilePath(const QString &folder, const QString &name);
    static QString compactionFilePath(const QString &folder, const QString &name);
    static QString lockFilePath(const QString &folder, const QString &name);

    // Opens (creating when needed) the store `name` in `folder`. Throws
    // StoreInUseError when another process holds its lock, StoreDamagedError
    // and StoreFormatError as described above, Failure for any other error
    // (the files are then left as they were).
    static std::unique_ptr<RecordStore> open(const QString &folder, const QString &name,
                                             OpenMode mode = OpenMode::Normal);

    // Deletes the store file, compaction file and lock file of a closed store.
    static void deleteFiles(const QString &folder, const QString &name);

    ~RecordStore();
    RecordStore(const RecordStore &) = delete;
    RecordStore &operator=(const RecordStore &) = delete;

    const QString &name() const { return _name; }
    QString filePath() const { return storeFilePath(_folder, _name); }

    // Reads the value from the file. Throws when its bytes no longer check out.
    std::optional<QString> get(const QString &key) const;
    bool containsKey(const QString &key) const;
    // The size in UTF-8 bytes of the value under `key`, known without reading
    // it; none when the key is absent.
    std::optional<qint64> valueSize(const QString &key) const;
    // The checksum of the frame that holds `key`'s current value, read from
    // the file without reading the value: it changes whenever the value does
    // (a derived copy kept elsewhere knows from it whether it is current).
    // None when the key is absent; throws when the file cannot be read.
    std::optional<std::uint32_t> valueChecksum(const QString &key) const;
    QStringList keys() const;
    // The keys that start with `prefix`, in ascending order.
    QStringList keysWithPrefix(const QString &prefix) const;
    int count() const { return int(_scan.textKeys.size()); }
    bool isEmpty() const { return _scan.textKeys.empty(); }
    qint64 obsoleteFrames() const { return _scan.obsoleteFrames; }
    qint64 fileSize() const { return _end; }
    // What the scan at open found (frame counts, damage, torn tail).
    const StoreScan &scan() const { return _scan; }
    // The copy of the file kept because this open cut or skipped bytes; empty
    // when the open changed nothing.
    const QString &keptCopy() const { return _keptCopy; }
    // Whether that was a repair of damage (bytes that changed after they were
    // written) rather than the cut of a write a crash left incomplete.
    bool repairedDamage() const { return _repairedDamage; }

    // Visits every live record, integer keys first, then text keys in
    // ascending order, reading one value at a time.
    void forEach(const std::function<void(const QVariant &key, const QString &value)> &visit) const;

    // Each call is one batch, appended in one write. A failed write leaves the
    // index and the file as they were and throws. A write that succeeded
    // never throws because of the compaction it starts.
    void put(const QString &key, const QString &value);
    void putAll(const QList<std::pair<QString, QString>> &entries);
    void remove(const QString &key);
    void removeAll(const QStringList &keys);

    // Copies the live frames into a fresh file (only when something is
    // obsolete) and waits for it. Throws when it fails.
    void compact();
    // A compaction started by a write is under way.
    bool isCompacting() const;
    // Waits for that compaction and swaps it in (for owners without an
    // event loop, such as a command that ends after its write).
    void waitForCompaction();
    // A compaction still copying is given up (its file deleted); one whose
    // copy is done is swapped in first.
    void close();

private:
    RecordStore(QString folder, QString name, int fd, StoreLock lock, StoreScan scan, bool readOnly);

    struct Change {
        QString key;
        std::optional<QString> value; // none: deletion
    };
    void writeBatch(const QList<Change> &changes);
    void maybeCompact();
    // Starts the copy from a snapshot of the index; false (logged) when it cannot start.
    bool startCompaction();
    // Swaps in the compaction whose copy is done; the failure, if any.
    std::optional<QString> finishCompaction();
    // The same when the copy is done, logging a failure.
    void finishCompactionIfCopied();
    void ensureWritable() const;
    QString readValue(const StoreEntry &entry, const QByteArray &keyUtf8) const;

    QString _folder;
    QString _name;
    int _fd = -1;
    StoreLock _lock;
    StoreScan _scan; // the live index
    qint64 _end = 0; // append position
    bool _readOnly = false;
    bool _compactionFailed = false;
    // Lives on the owner's thread: the worker's "copied" reaches the owner through it.
    std::unique_ptr<QObject> _compactionEvents;
    std::unique_ptr<BackgroundCompaction> _compaction;
    qint64 _obsoleteAtSnapshot = 0;
    QString _keptCopy;
    bool _repairedDamage = false;
};

} // namespace quenlith
