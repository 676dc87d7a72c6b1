/*
 * Queues incoming paths, emitting arrived() once per non-empty batch; take() hands the queue over
 * and empties it.
 */
#include "IncomingFiles.h"

namespace quenlith {

void IncomingFiles::add(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    _waiting += paths;
    emit arrived();
}

QStringList IncomingFiles::take()
{
    return std::exchange(_waiting, {});
}

} // namespace quenlith
