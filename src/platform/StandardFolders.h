#pragma once

#include <QString>

namespace quenlith {

// Where the program keeps its files.
class StandardFolders {
public:
    virtual ~StandardFolders() = default;
    // The user's documents folder: the home of the record stores.
    virtual QString documentsFolder() = 0;
    // The per-application support folder (speech models), or empty when unknown.
    virtual QString applicationSupportFolder() = 0;
    // The program's folder for what it can always make again (the library's
    // search index), in the user's cache folder; empty when unknown.
    virtual QString cacheFolder() = 0;
    // The program's own temporary folder: private to the user (mode 0700).
    virtual QString temporaryFolder() = 0;
};

} // namespace quenlith
