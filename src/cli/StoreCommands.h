#pragma once

#include <QStringList>

namespace quenlith::cli {

// `quenlith-cli store dump|verify|compact|put|delete FILE ...`: maintenance of
// one store file with the same store code and the same lock as the app.
// Returns the process exit status.
int runStoreCommand(const QStringList &arguments);

} // namespace quenlith::cli
