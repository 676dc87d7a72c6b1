#pragma once

#include "core/Failure.h"

namespace quenlith {

// Opening failed because another process holds the store's lock. The store is
// not damaged: nothing may be deleted or recreated because of this error.
class StoreInUseError : public Failure {
public:
    explicit StoreInUseError(const QString &name)
        : Failure(QStringLiteral("Store \"%1\" is in use by another Quenlith process").arg(name))
    {
    }
};

// The store file holds bytes that cannot be read as frames, followed by intact
// frames. This is the one failure that the store's recovery may repair: it
// keeps a copy of the file and rewrites the store without the damaged bytes.
class StoreDamagedError : public Failure {
public:
    using Failure::Failure;
};

// A frame whose checksum is right but which this program cannot read (an
// unknown key kind or value tag, lengths that disagree): written by a newer or
// foreign program. The file must be kept as it is; the store stays closed.
class StoreFormatError : public Failure {
public:
    using Failure::Failure;
};

} // namespace quenlith
