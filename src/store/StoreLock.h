#pragma once

#include <QString>
#include <functional>

namespace quenlith {

// The exclusive lock that marks a store as open: `<name>.lock` beside the
// store file, held with flock() for as long as this object lives. Released
// locks delete their file.
class StoreLock {
public:
    // Throws StoreInUseError when another process (or another open of the same
    // store in this process) holds the lock, Failure on any other error.
    // `afterOpen` runs between opening the lock file and locking it; tests use
    // it to let a holder release the lock at that very moment.
    static StoreLock acquire(const QString &folder, const QString &name,
                             const std::function<void()> &afterOpen = nullptr);

    StoreLock(StoreLock &&other) noexcept;
    StoreLock &operator=(StoreLock &&other) noexcept;
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;
    ~StoreLock();

    void release();

private:
    StoreLock(QString path, int fd) : _path(std::move(path)), _fd(fd) {}

    QString _path;
    int _fd = -1;
};

} // namespace quenlith
