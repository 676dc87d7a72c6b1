#pragma once

#include <QString>

namespace quenlith {

// Creates (when missing) a folder that only the current user can enter and
// checks that it really is one: a directory, not a symbolic link, owned by the
// user, with no rights for group or others. Fails with a message otherwise, so
// files with fixed names in it cannot be redirected by another local user.
void ensurePrivateFolder(const QString &path);

} // namespace quenlith
