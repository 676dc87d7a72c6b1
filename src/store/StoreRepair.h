#pragma once

#include "StoreScan.h"

#include <QString>

namespace quenlith {

// Copies the first `size` bytes of the store file behind `fd` to a new file
// beside it, `<name>.qstore.damaged-<time>`, written to disk before it
// returns; the path of the copy. Kept before an open cuts or skips anything.
QString keepDamagedCopy(const QString &folder, const QString &name, int fd, qint64 size);

// Repairs a store file that holds damaged bytes: first keeps a copy of the
// whole file beside it (keepDamagedCopy), then rewrites the store (through its
// compaction file and a rename) with every intact frame in its old order and
// without the damaged bytes or a torn tail. Returns the copy's path. The caller
// holds the store's lock and reopens the file afterwards.
QString rewriteWithoutDamage(const QString &folder, const QString &name, int fd, const StoreScan &scan);

} // namespace quenlith
