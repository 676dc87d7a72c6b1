#pragma once

#include <QString>
#include <QStringList>

namespace quenlith {

// Removes `<store>.lock` files that no live process holds. A lock file is
// deleted only while this process holds a non-blocking lock on it, so the
// lock of a running Quenlith process is never taken away. Logs what it does.
void removeStaleLockFiles(const QString &folder, const QStringList &storeNames);

} // namespace quenlith
