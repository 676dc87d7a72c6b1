#pragma once

#include "StoreLock.h"
#include "StoreScan.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

namespace quenlith {

// One named persistent map from text keys to text values, kept as an
// append-only log of checksummed frames (see StoreFrame.h) with the whole index
// in memory. Not thread-safe: every store is used from one thread.
class RecordStore {
public:
    static constexpr const char *kExtension = ".qstore";

    static QString storeFilePath(const QString &folder, const QString &name);
    static QString compactionFilePath(const QString &folder, const QString &name);
    static QString lockFilePath(const QString &folder, const QString &name);

    // Opens (creating when needed) the store `name` in `folder`. Throws
    // StoreInUseError when another process holds its lock and Failure when the
    // file cannot be read.
    static std::unique_ptr<RecordStore> open(const QString &folder, const QString &name);

    // Deletes the store file, compaction file and lock file of a closed store.
    static void deleteFiles(const QString &folder, const QString &name);

    ~RecordStore();
    RecordStore(const RecordStore &) = delete;
    RecordStore &operator=(const RecordStore &) = delete;

    const QString &name() const { return _name; }
    QString filePath() const { return storeFilePath(_folder, _name); }

    std::optional<QString> get(const QString &key) const;
    bool containsKey(const QString &key) const;
    QStringList keys() const;
    int count() const { return int(_scan.textKeys.size()); }
    bool isEmpty() const { return _scan.textKeys.empty(); }
    qint64 obsoleteFrames() const { return _scan.obsoleteFrames; }
    qint64 fileSize() const { return _end; }

    // Each call is one batch, appended in one write. A failed write leaves the
    // index and the file as they were and throws.
    void put(const QString &key, const QString &value);
    void putAll(const QList<std::pair<QString, QString>> &entries);
    void remove(const QString &key);
    void removeAll(const QStringList &keys);

    // Copies the live frames into a fresh file (only when something is obsolete).
    void compact();
    void close();

private:
    RecordStore(QString folder, QString name, int fd, StoreLock lock, StoreScan scan);

    struct Change {
        QString key;
        std::optional<QString> value; // none: deletion
    };
    void writeBatch(const QList<Change> &changes);
    void maybeCompact();
    void ensureOpen() const;

    QString _folder;
    QString _name;
    int _fd = -1;
    StoreLock _lock;
    StoreScan _scan;   // the live index
    qint64 _end = 0;   // append position
    bool _compactionFailed = false;
};

} // namespace quenlith
