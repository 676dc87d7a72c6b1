#pragma once

#include "StandardFolders.h"

namespace quenlith {

// Standard folders from QStandardPaths. The temporary folder is
// `$XDG_CACHE_HOME/quenlith/tmp` with mode 0700, checked to be the user's own
// folder and not a link (files with fixed names in a folder others could
// reach could be redirected through a planted link).
class QtStandardFolders : public StandardFolders {
public:
    QString documentsFolder() override;
    QString applicationSupportFolder() override;
    QString cacheFolder() override;
    QString temporaryFolder() override;
};

} // namespace quenlith
