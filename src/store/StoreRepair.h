#pragma once

#include "StoreScan.h"

#include <QString>

namespace quenlith {

// Repairs a store file that holds unreadable bytes before intact frames:
// first keeps a copy of the whole file beside it
// (`<name>.qstore.damaged-<time>`), then rewrites the store (through its
// compaction file and a rename) with every intact frame in its old order and
// without the damaged bytes or a torn tail. Returns the copy's path. The caller
// holds the store's lock and reopens the file afterwards.
QString rewriteWithoutDamage(const QString &folder, const QString &name, int fd, const StoreScan &scan);

} // namespace quenlith
