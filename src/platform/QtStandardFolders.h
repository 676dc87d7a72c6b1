#pragma once

#include "StandardFolders.h"

namespace quenlith {

// Standard folders from QStandardPaths. The temporary folder is a per-user
// folder with mode 0700 (a fixed file name straight in the shared /tmp could be
// redirected by another local user through a planted link).
class QtStandardFolders : public StandardFolders {
public:
    QString documentsFolder() override;
    QString applicationSupportFolder() override;
    QString temporaryFolder() override;
};

} // namespace quenlith
