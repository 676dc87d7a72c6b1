#include "RecordStore.h"

#include "StoreErrors.h"
#include "StoreFrame.h"
#include "core/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quenlith {

namespace {

constexpr qint64 kCopyBlock = 64000;

QString systemError(int error = errno)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

bool exists(const QString &path)
{
    struct stat info {};
    return ::lstat(native(path).constData(), &info) == 0;
}

bool writeFully(int fd, const char *data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size_t(size), offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data += written;
        size -= written;
        offset += written;
    }
    return true;
}

QByteArray readWhole(int fd)
{
    QByteArray bytes;
    char buffer[65536];
    qint64 offset = 0;
    while (true) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw Failure(QStringLiteral("Cannot read store file: %1").arg(systemError()));
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
        offset += got;
    }
    return bytes;
}

void syncFolder(const QString &folder)
{
    const int dirFd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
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

std::unique_ptr<RecordStore> RecordStore::open(const QString &folder, const QString &name)
{
    if (!QDir().mkpath(folder))
        throw Failure(QStringLiteral("Cannot create the stores folder %1").arg(folder));

    // The lock comes first: the compaction-file rules below must never run
    // while another process has the store open.
    StoreLock lock = StoreLock::acquire(folder, name);

    const QString storePath = storeFilePath(folder, name);
    const QString compactionPath = compactionFilePath(folder, name);
    if (exists(storePath)) {
        if (exists(compactionPath))
            ::unlink(native(compactionPath).constData()); // a compaction was cut short
    } else if (exists(compactionPath)) {
        if (::rename(native(compactionPath).constData(), native(storePath).constData()) != 0) {
            throw Failure(QStringLiteral("Cannot restore %1 from its compaction file: %2").arg(name, systemError()));
        }
    }

    const int fd = ::open(native(storePath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Failure(QStringLiteral("Cannot open store file %1: %2").arg(storePath, systemError()));
    try {
        StoreScan scan = scanStoreBytes(readWhole(fd));
        if (scan.hasDamagedTail() && ::ftruncate(fd, scan.validEnd) != 0)
            throw Failure(QStringLiteral("Cannot cut the damaged tail of %1: %2").arg(storePath, systemError()));
        return std::unique_ptr<RecordStore>(new RecordStore(folder, name, fd, std::move(lock), std::move(scan)));
    } catch (...) {
        ::close(fd);
        throw;
    }
}

void RecordStore::deleteFiles(const QString &folder, const QString &name)
{
    for (const QString &path : {storeFilePath(folder, name), compactionFilePath(folder, name),
                                lockFilePath(folder, name)}) {
        if (::unlink(native(path).constData()) != 0 && errno != ENOENT)
            throw Failure(QStringLiteral("Cannot delete %1: %2").arg(path, systemError()));
    }
}

RecordStore::RecordStore(QString folder, QString name, int fd, StoreLock lock, StoreScan scan)
    : _folder(std::move(folder)), _name(std::move(name)), _fd(fd), _lock(std::move(lock)),
      _scan(std::move(scan)), _end(_scan.validEnd)
{
    _scan.fileSize = _end;
    _scan.damage.clear();
}

RecordStore::~RecordStore()
{
    close();
}

void RecordStore::ensureOpen() const
{
    if (_fd < 0)
        throw Failure(QStringLiteral("Store \"%1\" is closed").arg(_name));
}

std::optional<QString> RecordStore::get(const QString &key) const
{
    const auto found = _scan.textKeys.find(key);
    if (found == _scan.textKeys.end())
        return std::nullopt;
    return found->second.value;
}

bool RecordStore::containsKey(const QString &key) const
{
    return _scan.textKeys.count(key) != 0;
}

QStringList RecordStore::keys() const
{
    QStringList result;
    result.reserve(qsizetype(_scan.textKeys.size()));
    for (const auto &entry : _scan.textKeys)
        result.append(entry.first);
    return result;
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
    ensureOpen();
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
            _scan.textKeys[change.key] = StoreEntry{*change.value, _end + buffer.size(), std::uint32_t(frame.size())};
        else
            _scan.textKeys.erase(found);
        buffer.append(frame);
    }
    if (buffer.isEmpty())
        return;

    if (!writeFully(_fd, buffer.constData(), buffer.size(), _end)) {
        const QString error = systemError();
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
    _scan.fileSize = _end;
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
    ensureOpen();
    if (_scan.obsoleteFrames == 0)
        return;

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
        throw Failure(QStringLiteral("Cannot create compaction file %1: %2").arg(compactionPath, systemError()));
    }
    auto fail = [&](const QString &why) {
        ::close(out);
        _compactionFailed = true;
        throw Failure(QStringLiteral("Compaction of %1 failed: %2").arg(_name, why));
    };

    std::vector<char> block(kCopyBlock);
    qint64 written = 0;
    for (const StoreEntry *frame : frames) {
        qint64 copied = 0;
        while (copied < frame->length) {
            const qint64 want = std::min<qint64>(kCopyBlock, frame->length - copied);
            const ssize_t got = ::pread(_fd, block.data(), size_t(want), frame->position + copied);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                fail(got == 0 ? QStringLiteral("the store file ends inside a frame") : systemError());
            if (!writeFully(out, block.data(), got, written + copied))
                fail(systemError());
            copied += got;
        }
        written += frame->length;
    }
    // The compaction file must be on disk before it replaces the store file,
    // or a power cut could leave an empty store behind the rename.
    if (::fsync(out) != 0)
        fail(systemError());
    ::close(out);

    ::close(_fd);
    _fd = -1;
    if (::rename(native(compactionPath).constData(), native(storePath).constData()) != 0) {
        const QString error = systemError();
        _compactionFailed = true;
        _fd = ::open(native(storePath).constData(), O_RDWR | O_CLOEXEC);
        throw Failure(QStringLiteral("Cannot replace %1 with its compacted copy: %2").arg(storePath, error));
    }
    syncFolder(_folder);
    _fd = ::open(native(storePath).constData(), O_RDWR | O_CLOEXEC);
    if (_fd < 0)
        throw Failure(QStringLiteral("Cannot reopen %1 after compaction: %2").arg(storePath, systemError()));

    qint64 position = 0;
    for (StoreEntry *frame : frames) {
        frame->position = position;
        position += frame->length;
    }
    _end = position;
    _scan.fileSize = position;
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
