#include "FileIo.h"

#include "core/Failure.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quenlith::FileIo {

namespace {
constexpr qint64 kCopyBlock = 64000;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString lastSystemError()
{
    return systemError(errno);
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

void copyRange(int in, qint64 from, qint64 length, int out, qint64 to)
{
    std::vector<char> block(size_t(std::min(kCopyBlock, std::max<qint64>(length, 1))));
    qint64 copied = 0;
    while (copied < length) {
        const qint64 want = std::min<qint64>(qint64(block.size()), length - copied);
        const ssize_t got = ::pread(in, block.data(), size_t(want), from + copied);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw Failure(lastSystemError());
        if (got == 0)
            throw Failure(QStringLiteral("the store file ends inside a frame"));
        if (!writeFully(out, block.data(), got, to + copied))
            throw Failure(lastSystemError());
        copied += got;
    }
}

void syncFile(int fd)
{
    if (::fsync(fd) != 0)
        throw Failure(lastSystemError());
}

void syncFolder(const QString &folder)
{
    const int dirFd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

} // namespace quenlith::FileIo
