#include "StoreLock.h"

#include "RecordStore.h"
#include "StoreErrors.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quenlith {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// True when `fd` is still the file at `path`. A lock taken on a file that its
// previous holder unlinked in the meantime protects nothing.
bool isStillAtPath(int fd, const QByteArray &path)
{
    struct stat held {};
    struct stat current {};
    if (::fstat(fd, &held) != 0 || ::stat(path.constData(), &current) != 0)
        return false;
    return held.st_dev == current.st_dev && held.st_ino == current.st_ino;
}

} // namespace

StoreLock StoreLock::acquire(const QString &folder, const QString &name, const std::function<void()> &afterOpen)
{
    const QString path = RecordStore::lockFilePath(folder, name);
    const QByteArray native = QFile::encodeName(path);
    // A holder that releases between our open() and flock() unlinks the file we
    // opened; try again on the file that is at the path now.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            throw Failure(QStringLiteral("Cannot create lock file for %1: %2").arg(name, systemError(errno)));
        }
        if (afterOpen)
            afterOpen();
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                throw StoreInUseError(name);
            throw Failure(QStringLiteral("Cannot lock store %1: %2").arg(name, systemError(error)));
        }
        if (isStillAtPath(fd, native))
            return StoreLock(path, fd);
        ::close(fd);
    }
    throw Failure(QStringLiteral("Cannot lock store %1: its lock file keeps changing").arg(name));
}

StoreLock::StoreLock(StoreLock &&other) noexcept : _path(std::move(other._path)), _fd(other._fd)
{
    other._fd = -1;
}

StoreLock &StoreLock::operator=(StoreLock &&other) noexcept
{
    if (this != &other) {
        release();
        _path = std::move(other._path);
        _fd = other._fd;
        other._fd = -1;
    }
    return *this;
}

StoreLock::~StoreLock()
{
    release();
}

void StoreLock::release()
{
    if (_fd < 0)
        return;
    // Unlink while still holding the lock: a process that opened this file in
    // the meantime finds it gone from the path after its flock() and retries.
    ::unlink(QFile::encodeName(_path).constData());
    ::close(_fd);
    _fd = -1;
}

} // namespace quenlith
