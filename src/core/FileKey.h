#pragma once

#include <QString>

namespace quenlith {

// The key of every per-file record: MD5 of the UTF-8 bytes of the path exactly
// as held (no normalisation), as 32 lower-case hex digits.
QString getFileKey(const QString &path);

// Whether `key` has that form (a record key may be a file key with a suffix).
bool isFileKey(const QString &key);

} // namespace quenlith
