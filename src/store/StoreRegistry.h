#pragma once

#include "RecordStore.h"

#include <QString>
#include <map>
#include <memory>

namespace quenlith {

// The named stores of one process, all in one folder (the user's documents
// folder). Stores stay open until closed here or the registry goes away.
class StoreRegistry {
public:
    explicit StoreRegistry(QString folder);

    const QString &folder() const { return _folder; }
    bool isOpen(const QString &name) const;
    RecordStore *find(const QString &name) const;

    // Returns the open store, opening it first when needed. Throws on failure.
    RecordStore &open(const QString &name);
    void close(const QString &name);
    // Closes the store when open and deletes its files.
    void deleteFromDisk(const QString &name);

private:
    QString _folder;
    std::map<QString, std::unique_ptr<RecordStore>> _open;
};

} // namespace quenlith
