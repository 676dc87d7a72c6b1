#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace quenlith::test {

// A tmpfs of a few pages mounted over a folder, so that writes run out of
// space for real. tmpfs counts its space in whole pages, one at least for
// every file that holds a byte; folders take none. Mounting needs root (CI
// runs as root): refusal() says why it did not happen.
class SmallDisk {
public:
    SmallDisk(const QString &folder, int pages) : _folder(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(qint64(pages) * pageSize());
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0)
            _refusal = QStringLiteral("cannot mount a small tmpfs on %1: %2")
                           .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    }
    ~SmallDisk()
    {
        if (mounted())
            ::umount2(QFile::encodeName(_folder).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return _refusal.isEmpty(); }
    QString refusal() const { return _refusal; }

    static qint64 pageSize() { return ::sysconf(_SC_PAGESIZE); }

    // Takes every free page with filler files (in a hidden folder), then gives
    // `pages` of them back.
    void fillLeaving(int pages)
    {
        const QString filler = _folder + "/.filler";
        QDir().mkpath(filler);
        const QByteArray page(pageSize(), 'f');
        int count = 0;
        for (;; ++count) {
            const QByteArray path = QFile::encodeName(filler + "/" + QString::number(count));
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const bool whole = fd >= 0 && ::write(fd, page.constData(), size_t(page.size())) == page.size();
            if (fd >= 0)
                ::close(fd);
            if (!whole) {
                ::unlink(path.constData());
                break;
            }
        }
        for (int i = 0; i < pages && i < count; ++i)
            QFile::remove(filler + "/" + QString::number(i));
    }

private:
    QString _folder;
    QString _refusal;
};

} // namespace quenlith::test
