#include "StaleLocks.h"

#include "core/DiagnosticLog.h"
#include "core/Failure.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quenlith {

void removeStaleLockFiles(const QString &folder, const QStringList &storeNames)
{
    try {
        QDir dir(folder);
        if (!dir.exists())
            return;
        struct Candidate { QString path; int fd; };
        std::vector<Candidate> stale;
        for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (!entry.endsWith(QStringLiteral(".lock")) || !storeNames.contains(entry.chopped(5)))
                continue;
            const QString path = dir.filePath(entry);
            const QByteArray native = QFile::encodeName(path);
            struct stat info {};
            if (::lstat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode))
                continue; // folders and links are not ours to delete
            const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0) {
                // Without a lock of our own we cannot tell a stale file from a live one.
                logLine(QStringLiteral("⚠️ Could not check lock file %1, left alone: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
                continue;
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                logLine(QStringLiteral("ℹ️ Lock file held by a running Quenlith process, left alone: %1").arg(path));
                continue;
            }
            stale.push_back({path, fd});
        }
        if (stale.empty())
            return;
        logLine(QStringLiteral("🧹 Found %1 stale lock file(s), cleaning up...").arg(stale.size()));
        for (const Candidate &lock : stale) {
            if (::unlink(QFile::encodeName(lock.path).constData()) == 0)
                logLine(QStringLiteral("   ✅ Deleted: %1").arg(lock.path));
            else
                logLine(QStringLiteral("   ⚠️ Could not delete %1: %2")
                            .arg(lock.path, QString::fromLocal8Bit(std::strerror(errno))));
            ::close(lock.fd);
        }
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ Error cleaning up lock files: %1").arg(describe(error)));
    }
}

} // namespace quenlith
