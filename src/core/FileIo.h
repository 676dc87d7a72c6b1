#pragma once

#include <QByteArray>
#include <QString>

// POSIX file calls for writes that must reach the disk whole (the record
// stores, exported files), with the system's reason when they do not.
namespace quenlith::FileIo {

QString systemError(int error);
QString lastSystemError(); // of errno
QByteArray native(const QString &path);
bool exists(const QString &path); // without following a link

// pwrite() until everything is written; false with errno set on failure.
bool writeFully(int fd, const char *data, qint64 size, qint64 offset);

// Copies `length` bytes at `from` in `in` to `to` in `out`, in blocks of
// 64,000 bytes. Throws Failure when reading or writing fails or `in` ends early.
void copyRange(int in, qint64 from, qint64 length, int out, qint64 to);

// Writes `path` to disk and then its folder entry, so a rename that follows
// cannot leave an empty file behind after a power cut.
void syncFile(int fd);
void syncFolder(const QString &folder);

} // namespace quenlith::FileIo
