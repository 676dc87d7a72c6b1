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

} // namespace quenlith
