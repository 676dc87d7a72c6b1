#include "RecordStore.h"

#include "StoreErrors.h"
#include "StoreFileIo.h"
#include "StoreFrame.h"
#include "StoreRepair.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quenlith {

using namespace StoreFileIo;

namespace {

int openStoreFile(const QString &path, bool readOnly)
{
    const int fd = ::open(native(path).constData(), readOnly ? O_RDONLY | O_CLOEXEC : O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Failure(QStringLiteral("Cannot open store file %1: %2").arg(path, lastSystemError()));
    return fd;
}

StoreScan scanNamed(int fd, const QString &name)
{
    try {
        return scanStoreFile(fd);
    } catch (const StoreFormatError &error) {
        throw StoreFormatError(QStringLiteral("Store \"%1\" holds a record this version cannot read (%2); "
                                              "the file is left as it is")
                                   .arg(name, error.message()));
    }
}

QString describeTornTail(const StoreScan &scan)
{
    // The reason names the offset.
    return QStringLiteral("an incomplete last record of %1 byte(s) (%2)").arg(scan.tornTailBytes).arg(scan.tornTailReason);
}

} // namespace

QString RecordStore::storeFilePath(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name + QLatin1String(kExtension));
}

QString RecordStore::compactionFilePath(const QString &folder, const QString &name)
{
    return storeFilePath(folder, name) + QLatin1Char('c');
}

QString RecordStore::lockFilePath(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name + QStringLiteral(".lock"));
}

std::unique_ptr<RecordStore> RecordStore::open(const QString &folder, const QString &name, OpenMode mode)
{
    const bool inspect = mode == OpenMode::Inspect;
    if (!inspect && !QDir().mkpath(folder))
        throw Failure(QStringLiteral("Cannot create the stores folder %1").arg(folder));

    // The lock comes first: the compaction-file rules below and any repair
    // must never run while another process has the store open.
    StoreLock lock = StoreLock::acquire(folder, name);

    const QString storePath = storeFilePath(folder, name);
    const QString compactionPath = compactionFilePath(folder, name);
    if (!inspect) {
        if (exists(storePath)) {
            if (exists(compactionPath))
                ::unlink(native(compactionPath).constData()); // a compaction was cut short
        } else if (exists(compactionPath)) {
            if (::rename(native(compactionPath).constData(), native(storePath).constData()) != 0) {
                throw Failure(
                    QStringLiteral("Cannot restore %1 from its compaction file: %2").arg(name, lastSystemError()));
            }
        }
    }

    int fd = openStoreFile(storePath, inspect);
    try {
        StoreScan scan = scanNamed(fd, name);
        QString keptCopy;
        const bool damaged = scan.hasDamage() && !inspect;
        if (damaged && mode == OpenMode::Normal) {
            throw StoreDamagedError(QStringLiteral("Store \"%1\" is damaged: %2 unreadable byte(s): %3")
                                        .arg(name)
                                        .arg(scan.damagedBytes())
                                        .arg(scan.describeDamage()));
        }
        if (damaged) {
            keptCopy = rewriteWithoutDamage(folder, name, fd, scan);
            logLine(QStringLiteral("🩹 Repaired %1 box: skipped %2 damaged byte(s): %3%4; kept %5 intact record(s); "
                                   "the damaged file is kept as %6")
                        .arg(name)
                        .arg(scan.damagedBytes())
                        .arg(scan.describeDamage(),
                             scan.hasTornTail() ? QStringLiteral(" and ") + describeTornTail(scan) : QString())
                        .arg(scan.framesRead)
                        .arg(keptCopy));
            ::close(fd);
            fd = -1;
            fd = openStoreFile(storePath, false);
            scan = scanNamed(fd, name);
        } else if (scan.hasTornTail() && !inspect) {
            // A write cut short by a crash: the bytes go, but only after the
            // file as it was is safe beside it.
            keptCopy = keepDamagedCopy(folder, name, fd, scan.fileSize);
            if (::ftruncate(fd, scan.validEnd) != 0)
                throw Failure(QStringLiteral("Cannot cut the damaged tail of %1: %2").arg(storePath, lastSystemError()));
            logLine(QStringLiteral("🩹 Repaired %1 box: cut %2; kept %3 intact record(s); the file as it was is kept "
                                   "as %4")
                        .arg(name, describeTornTail(scan))
                        .arg(scan.framesRead)
                        .arg(keptCopy));
        }
        auto store = std::unique_ptr<RecordStore>(
            new RecordStore(folder, name, fd, std::move(lock), std::move(scan), inspect));
        store->_keptCopy = keptCopy;
        store->_repairedDamage = damaged;
        return store;
    } catch (...) {
        if (fd >= 0)
            ::close(fd);
        throw;
    }
}

void RecordStore::deleteFiles(const QString &folder, const QString &name)
{
    for (const QString &path : {storeFilePath(folder, name), compactionFilePath(folder, name),
                                lockFilePath(folder, name)}) {
        if (::unlink(native(path).constData()) != 0 && errno != ENOENT)
            throw Failure(QStringLiteral("Cannot delete %1: %2").arg(path, lastSystemError()));
    }
}

RecordStore::RecordStore(QString folder, QString name, int fd, StoreLock lock, StoreScan scan, bool readOnly)
    : _folder(std::move(folder)), _name(std::move(name)), _fd(fd), _lock(std::move(lock)), _scan(std::move(scan)),
      _end(readOnly ? _scan.fileSize : _scan.validEnd), _readOnly(readOnly)
{
}

RecordStore::~RecordStore()
{
    close();
}

void RecordStore::ensureWritable() const
{
    if (_fd < 0)
        throw Failure(QStringLiteral("Store \"%1\" is closed").arg(_name));
    if (_readOnly)
        throw Failure(QStringLiteral("Store \"%1\" is open for reading only").arg(_name));
}

QString RecordStore::readValue(const StoreEntry &entry, const QByteArray &keyUtf8) const
{
    if (_fd < 0)
        throw Failure(QStringLiteral("Store \"%1\" is closed").arg(_name));
    QByteArray frame(qsizetype(entry.length), Qt::Uninitialized);
    qint64 done = 0;
    while (done < frame.size()) {
        const ssize_t got = ::pread(_fd, frame.data() + done, size_t(frame.size() - done), entry.position + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    using namespace StoreFrame;
    const char *bytes = frame.constData();
    const bool intact = done == frame.size() && readU32(bytes) == entry.length &&
                        crc32(bytes, entry.length - 4) == readU32(bytes + entry.length - 4) &&
                        std::uint8_t(bytes[5]) == entry.keyBytes && keyUtf8.size() == entry.keyBytes &&
                        std::memcmp(bytes + 6, keyUtf8.constData(), size_t(keyUtf8.size())) == 0;
    if (!intact) {
        throw Failure(QStringLiteral("Cannot read a record of store \"%1\" at offset %2: its bytes no longer check "
                                     "out (the file was changed or damaged on disk)")
                          .arg(_name)
                          .arg(entry.position));
    }
    if (!entry.hasValue())
        return QString(); // a put without a value
    return *decodeText(bytes + 11 + entry.keyBytes, qsizetype(entry.valueSize()), false);
}

std::optional<QString> RecordStore::get(const QString &key) const
{
    const auto found = _scan.textKeys.find(key);
    if (found == _scan.textKeys.end())
        return std::nullopt;
    return readValue(found->second, key.toUtf8());
}

bool RecordStore::containsKey(const QString &key) const
{
    return _scan.textKeys.count(key) != 0;
}

std::optional<qint64> RecordStore::valueSize(const QString &key) const
{
    const auto found = _scan.textKeys.find(key);
    if (found == _scan.textKeys.end())
        return std::nullopt;
    return std::max<qint64>(found->second.valueSize(), 0);
}

QStringList RecordStore::keys() const
{
    QStringList result;
    result.reserve(qsizetype(_scan.textKeys.size()));
    for (const auto &entry : _scan.textKeys)
        result.append(entry.first);
    return result;
}

QStringList RecordStore::keysWithPrefix(const QString &prefix) const
{
    QStringList result;
    for (auto it = _scan.textKeys.lower_bound(prefix); it != _scan.textKeys.end() && it->first.startsWith(prefix); ++it)
        result.append(it->first);
    return result;
}

void RecordStore::forEach(const std::function<void(const QVariant &key, const QString &value)> &visit) const
{
    for (const auto &[key, entry] : _scan.integerKeys) {
        const char bytes[4] = {char(key & 0xff), char((key >> 8) & 0xff), char((key >> 16) & 0xff),
                               char((key >> 24) & 0xff)};
        visit(QVariant(qint64(key)), readValue(entry, QByteArray(bytes, 4)));
    }
    for (const auto &[key, entry] : _scan.textKeys)
        visit(QVariant(key), readValue(entry, key.toUtf8()));
}

void RecordStore::put(const QString &key, const QString &value)
{
    writeBatch({Change{key, value}});
}

void RecordStore::putAll(const QList<std::pair<QString, QString>> &entries)
{
    QList<Change> changes;
    for (const auto &[key, value] : entries)
        changes.append(Change{key, value});
    writeBatch(changes);
}

void RecordStore::remove(const QString &key)
{
    writeBatch({Change{key, std::nullopt}});
}

void RecordStore::removeAll(const QStringList &keys)
{
    QList<Change> changes;
    for (const QString &key : keys)
        changes.append(Change{key, std::nullopt});
    writeBatch(changes);
}

void RecordStore::writeBatch(const QList<Change> &changes)
{
    ensureWritable();
    for (const Change &change : changes)
        if (change.key.toUtf8().size() > StoreFrame::kMaxKeyBytes)
            throw Failure(QStringLiteral("Key longer than %1 bytes: %2").arg(StoreFrame::kMaxKeyBytes).arg(change.key));

    // Keep what the batch touches, so a failed write can be undone.
    std::map<QString, std::optional<StoreEntry>> before;
    const qint64 obsoleteBefore = _scan.obsoleteFrames;
    QByteArray buffer;
    for (const Change &change : changes) {
        const auto found = _scan.textKeys.find(change.key);
        const bool present = found != _scan.textKeys.end();
        if (!change.value && !present)
            continue; // deleting an absent key writes nothing
        if (!before.count(change.key))
            before[change.key] = present ? std::optional<StoreEntry>(found->second) : std::nullopt;
        if (present)
            ++_scan.obsoleteFrames;

        const QByteArray key = change.key.toUtf8();
        const QByteArray frame = change.value ? StoreFrame::encodePut(key, change.value->toUtf8())
                                              : StoreFrame::encodeDeletion(key);
        if (change.value)
            _scan.textKeys[change.key] = StoreEntry{_end + buffer.size(), std::uint32_t(frame.size()), std::uint8_t(key.size())};
        else
            _scan.textKeys.erase(found);
        buffer.append(frame);
    }
    if (buffer.isEmpty())
        return;

    if (!writeFully(_fd, buffer.constData(), buffer.size(), _end)) {
        const QString error = lastSystemError();
        // A torn frame at the end would make the next open drop every later
        // frame: cut the file back to where this batch began.
        if (::ftruncate(_fd, _end) != 0) {
            // Nothing more can be done here; the next open drops the torn tail.
        }
        for (const auto &[key, entry] : before) {
            if (entry)
                _scan.textKeys[key] = *entry;
            else
                _scan.textKeys.erase(key);
        }
        _scan.obsoleteFrames = obsoleteBefore;
        throw Failure(QStringLiteral("Cannot write to store %1: %2").arg(_name, error));
    }
    _end += buffer.size();
    maybeCompact();
}

void RecordStore::maybeCompact()
{
    if (_compactionFailed)
        return;
    const double live = double(count() + _scan.integerKeys.size());
    const double obsolete = double(_scan.obsoleteFrames);
    if (obsolete > 60 && (live == 0 || obsolete / live > 0.15))
        compact();
}

void RecordStore::compact()
{
    ensureWritable();
    if (_scan.obsoleteFrames == 0)
        return;

    // Frames are copied from the file, never re-encoded from memory.
    std::vector<StoreEntry *> frames;
    for (auto &entry : _scan.textKeys)
        frames.push_back(&entry.second);
    for (auto &entry : _scan.integerKeys)
        frames.push_back(&entry.second);
    std::sort(frames.begin(), frames.end(),
              [](const StoreEntry *a, const StoreEntry *b) { return a->position < b->position; });

    const QString storePath = filePath();
    const QString compactionPath = compactionFilePath(_folder, _name);
    const int out = ::open(native(compactionPath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        _compactionFailed = true;
        throw Failure(QStringLiteral("Cannot create compaction file %1: %2").arg(compactionPath, lastSystemError()));
    }
    try {
        qint64 written = 0;
        for (const StoreEntry *frame : frames) {
            copyRange(_fd, frame->position, frame->length, out, written);
            written += frame->length;
        }
        // The compaction file must be on disk before it replaces the store
        // file, or a power cut could leave an empty store behind the rename.
        syncFile(out);
    } catch (const Failure &error) {
        ::close(out);
        _compactionFailed = true;
        throw Failure(QStringLiteral("Compaction of %1 failed: %2").arg(_name, error.message()));
    }
    ::close(out);

    ::close(_fd);
    _fd = -1;
    if (::rename(native(compactionPath).constData(), native(storePath).constData()) != 0) {
        const QString error = lastSystemError();
        _compactionFailed = true;
        _fd = ::open(native(storePath).constData(), O_RDWR | O_CLOEXEC);
        throw Failure(QStringLiteral("Cannot replace %1 with its compacted copy: %2").arg(storePath, error));
    }
    syncFolder(_folder);
    _fd = ::open(native(storePath).constData(), O_RDWR | O_CLOEXEC);
    if (_fd < 0)
        throw Failure(QStringLiteral("Cannot reopen %1 after compaction: %2").arg(storePath, lastSystemError()));

    qint64 position = 0;
    for (StoreEntry *frame : frames) {
        frame->position = position;
        position += frame->length;
    }
    _end = position;
    _scan.obsoleteFrames = 0;
}

void RecordStore::close()
{
    if (_fd >= 0) {
        ::close(_fd);
        _fd = -1;
    }
    _lock.release();
}

} // namespace quenlith
