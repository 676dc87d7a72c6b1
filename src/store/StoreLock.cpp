#include "StoreLock.h"

#include "RecordStore.h"
#include "StoreErrors.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quenlith {

StoreLock StoreLock::acquire(const QString &folder, const QString &name)
{
    const QString path = RecordStore::lockFilePath(folder, name);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Failure(QStringLiteral("Cannot create lock file for %1: %2")
                          .arg(name, QString::fromLocal8Bit(std::strerror(errno))));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            throw StoreInUseError(name);
        throw Failure(QStringLiteral("Cannot lock store %1: %2").arg(name, QString::fromLocal8Bit(std::strerror(error))));
    }
    return StoreLock(path, fd);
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
    // Unlink while still holding the lock, so nobody locks the old file after us.
    ::unlink(QFile::encodeName(_path).constData());
    ::close(_fd);
    _fd = -1;
}

} // namespace quenlith
