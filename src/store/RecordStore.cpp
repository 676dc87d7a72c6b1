#include "RecordStore.h"

#include "BackgroundCompaction.h"
#include "StoreErrors.h"
#include "core/FileIo.h"
#include "StoreFrame.h"
#include "StoreRepair.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"

#include <QDir>
#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quenlith {

using namespace FileIo;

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

std::optional<std::uint32_t> RecordStore::valueChecksum(const QString &key) const
{
    const auto found = _scan.textKeys.find(key);
    if (found == _scan.textKeys.end())
        return std::nullopt;
    char bytes[4];
    const qint64 at = found->second.position + found->second.length - 4;
    qsizetype done = 0;
    while (done < 4) {
        const ssize_t got = ::pread(_fd, bytes + done, size_t(4 - done), at + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw Failure(QStringLiteral("Cannot read a record of store \"%1\" at offset %2").arg(_name).arg(at));
        done += got;
    }
    return StoreFrame::readU32(bytes);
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
    finishCompactionIfCopied();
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
    if (_compaction)
        _compaction->appended(_end);
    maybeCompact();
}

void RecordStore::maybeCompact()
{
    if (_compactionFailed || _compaction)
        return;
    const double live = double(count() + _scan.integerKeys.size());
    const double obsolete = double(_scan.obsoleteFrames);
    if (obsolete > 60 && (live == 0 || obsolete / live > 0.15))
        startCompaction();
}

bool RecordStore::startCompaction()
{
    // Frames are copied from the file, never re-encoded from memory.
    std::vector<BackgroundCompaction::Frame> frames;
    frames.reserve(_scan.textKeys.size() + _scan.integerKeys.size());
    for (const auto &entry : _scan.textKeys)
        frames.push_back({entry.second.position, entry.second.length});
    for (const auto &entry : _scan.integerKeys)
        frames.push_back({entry.second.position, entry.second.length});
    std::sort(frames.begin(), frames.end(), [](const auto &a, const auto &b) { return a.position < b.position; });

    const int source = ::fcntl(_fd, F_DUPFD_CLOEXEC, 0);
    if (source < 0) {
        _compactionFailed = true;
        logLine(QStringLiteral("⚠️ Compaction of %1 could not start: %2").arg(_name, lastSystemError()));
        return false;
    }
    if (!_compactionEvents || _compactionEvents->thread() != QThread::currentThread())
        _compactionEvents = std::make_unique<QObject>();
    QObject *events = _compactionEvents.get();
    _obsoleteAtSnapshot = _scan.obsoleteFrames;
    _compaction = std::make_unique<BackgroundCompaction>(
        source, compactionFilePath(_folder, _name), std::move(frames), _end,
        [this, events] { QMetaObject::invokeMethod(events, [this] { finishCompactionIfCopied(); }, Qt::QueuedConnection); });
    return true;
}

void RecordStore::finishCompactionIfCopied()
{
    if (!_compaction || !_compaction->isDone())
        return;
    if (const std::optional<QString> error = finishCompaction())
        logLine(QStringLiteral("⚠️ %1; the store stays as it was, with every record written").arg(*error));
}

namespace {

// Closes what a compaction leaves behind on a thread of the pool: the last
// descriptor of a large file that is gone takes a while to close. Then the
// folder is written to disk, which makes a rename durable.
void disposeInBackground(std::unique_ptr<BackgroundCompaction> compaction, int replacedFile, const QString &folder)
{
    auto dispose = [compaction = std::shared_ptr<BackgroundCompaction>(std::move(compaction)), replacedFile,
                    folder]() mutable {
        if (replacedFile >= 0)
            ::close(replacedFile);
        compaction.reset();
        if (replacedFile >= 0)
            syncFolder(folder);
    };
    // There is no pool once the application object is gone.
    if (QThreadPool *pool = QThreadPool::globalInstance())
        pool->start(std::move(dispose));
    else
        dispose();
}

} // namespace

std::optional<QString> RecordStore::finishCompaction()
{
    std::unique_ptr<BackgroundCompaction> compaction = std::move(_compaction);
    QString error = compaction->error();
    if (error.isEmpty() && _end > compaction->copiedEnd()) {
        try {
            compaction->copyRest(_end);
        } catch (const Failure &failure) {
            error = failure.message();
        }
    }
    std::vector<std::pair<StoreEntry *, qint64>> moves;
    if (error.isEmpty()) {
        moves.reserve(_scan.textKeys.size() + _scan.integerKeys.size());
        auto move = [&](StoreEntry &entry) {
            const std::optional<qint64> position = compaction->newPosition(entry.position);
            if (!position)
                error = QStringLiteral("the record at offset %1 is missing from the copy").arg(entry.position);
            moves.emplace_back(&entry, position.value_or(entry.position));
        };
        for (auto &entry : _scan.textKeys)
            move(entry.second);
        for (auto &entry : _scan.integerKeys)
            move(entry.second);
    }
    const QString storePath = filePath();
    if (error.isEmpty() && ::rename(native(compaction->compactionPath()).constData(), native(storePath).constData()) != 0)
        error = QStringLiteral("Cannot replace %1 with its compacted copy: %2").arg(storePath, lastSystemError());
    if (!error.isEmpty()) {
        _compactionFailed = true;
        compaction->discardCopy();
        disposeInBackground(std::move(compaction), -1, _folder);
        return QStringLiteral("Compaction of %1 failed: %2").arg(_name, error);
    }

    for (const auto &[entry, position] : moves)
        entry->position = position;
    const int replaced = _fd;
    _fd = compaction->takeCopy();
    _end = *compaction->newPosition(_end);
    _scan.obsoleteFrames -= _obsoleteAtSnapshot;
    // Until the folder is on disk, a power cut brings back the old file, which
    // holds every record but those of the last moments.
    disposeInBackground(std::move(compaction), replaced, _folder);
    return std::nullopt;
}

void RecordStore::compact()
{
    ensureWritable();
    if (_compaction) {
        _compaction->wait();
        if (const std::optional<QString> error = finishCompaction())
            throw Failure(*error);
    }
    if (_scan.obsoleteFrames == 0)
        return;
    if (!startCompaction())
        throw Failure(QStringLiteral("Compaction of %1 could not start").arg(_name));
    _compaction->wait();
    if (const std::optional<QString> error = finishCompaction())
        throw Failure(*error);
}

bool RecordStore::isCompacting() const
{
    return _compaction != nullptr;
}

void RecordStore::waitForCompaction()
{
    if (!_compaction)
        return;
    _compaction->wait();
    finishCompactionIfCopied();
}

void RecordStore::close()
{
    if (_compaction && _fd >= 0)
        finishCompactionIfCopied();
    if (_compaction) {
        // A copy still under way is given up, before the store file may be
        // deleted: a copy left alone beside no store file would become it.
        _compaction->stop();
        _compaction->discardCopy();
        disposeInBackground(std::move(_compaction), -1, _folder);
    }
    _compactionEvents.reset();
    if (_fd >= 0) {
        ::close(_fd);
        _fd = -1;
    }
    _lock.release();
}

} // namespace quenlith
