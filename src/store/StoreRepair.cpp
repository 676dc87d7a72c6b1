/*
 * Writes new files from byte ranges of an open store file: a full copy of the damaged file under a
 * name not yet taken, and a repaired store built from the intact stretches between damaged ranges.
 * The repaired bytes go to the compaction file first and replace the store only by rename, so the
 * store path holds either the old file or the whole new one.
 */
#include "StoreRepair.h"

#include "RecordStore.h"
#include "core/FileIo.h"
#include "core/Failure.h"

#include <QDateTime>

#include <fcntl.h>
#include <unistd.h>

namespace quenlith {

using namespace FileIo;

namespace {

QString freeCopyPath(const QString &storePath)
{
    const QString base =
        storePath + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = base;
    // The first free name wins: the timestamped base, then base-2, base-3 and so on, so two
    // repairs within the same second do not collide.
    for (int n = 2; exists(path); ++n)
        path = base + QStringLiteral("-%1").arg(n);
    return path;
}

// Copies the byte ranges of `in`, one after the other, into a new file at `path`, synced.
void writeCopy(int in, const QString &path, const std::vector<std::pair<qint64, qint64>> &ranges)
{
    // O_EXCL makes the open fail rather than overwrite a file that already exists at the path.
    const int out = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0)
        throw Failure(QStringLiteral("Cannot create %1: %2").arg(path, lastSystemError()));
    try {
        qint64 written = 0;
        for (const auto &[from, length] : ranges) {
            // written is the running offset in the output, so the ranges land back to back.
            copyRange(in, from, length, out, written);
            written += length;
        }
        syncFile(out);
    } catch (const Failure &error) {
        ::close(out);
        ::unlink(native(path).constData());
        throw Failure(QStringLiteral("Cannot write %1: %2").arg(path, error.message()));
    }
    ::close(out);
}

} // namespace

QString keepDamagedCopy(const QString &folder, const QString &name, int fd, qint64 size)
{
    const QString copyPath = freeCopyPath(RecordStore::storeFilePath(folder, name));
    writeCopy(fd, copyPath, {{0, size}});
    return copyPath;
}

QString rewriteWithoutDamage(const QString &folder, const QString &name, int fd, const StoreScan &scan)
{
    const QString storePath = RecordStore::storeFilePath(folder, name);
    const QString copyPath = keepDamagedCopy(folder, name, fd, scan.fileSize);

    // The intact stretches between the damaged ranges, up to the last intact frame.
    std::vector<std::pair<qint64, qint64>> intact;
    qint64 from = 0;
    // Example: 50 damaged bytes at offset 100 and a validEnd of 400 give the stretches (0, 100)
    // and (150, 250); any torn tail past validEnd is left out.
    for (const DamagedRange &range : scan.damage) {
        if (range.offset > from)
            intact.emplace_back(from, range.offset - from);
        from = range.offset + range.length;
    }
    if (scan.validEnd > from)
        intact.emplace_back(from, scan.validEnd - from);

    const QString compactionPath = RecordStore::compactionFilePath(folder, name);
    ::unlink(native(compactionPath).constData());
    writeCopy(fd, compactionPath, intact);
    if (::rename(native(compactionPath).constData(), native(storePath).constData()) != 0) {
        const QString error = lastSystemError();
        ::unlink(native(compactionPath).constData());
        throw Failure(QStringLiteral("Cannot replace %1 with its repaired copy: %2").arg(storePath, error));
    }
    // Syncing the folder makes the rename itself reach the disk.
    syncFolder(folder);
    return copyPath;
}

} // namespace quenlith
