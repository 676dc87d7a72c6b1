#include "PrivateFolder.h"

#include "Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quenlith {

void ensurePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw Failure(QStringLiteral("Cannot create folder %1: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno))));

    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        throw Failure(QStringLiteral("Cannot inspect folder %1: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISDIR(info.st_mode))
        throw Failure(QStringLiteral("Refusing to use %1: it is not a plain folder").arg(path));
    if (info.st_uid != ::getuid())
        throw Failure(QStringLiteral("Refusing to use %1: it belongs to another user").arg(path));
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        throw Failure(QStringLiteral("Refusing to use %1: it is open to other users").arg(path));
}

} // namespace quenlith
