#include "StoreRegistry.h"

namespace quenlith {

StoreRegistry::StoreRegistry(QString folder) : _folder(std::move(folder)) {}

bool StoreRegistry::isOpen(const QString &name) const
{
    return _open.count(name) != 0;
}

RecordStore *StoreRegistry::find(const QString &name) const
{
    const auto found = _open.find(name);
    return found == _open.end() ? nullptr : found->second.get();
}

RecordStore &StoreRegistry::open(const QString &name)
{
    if (RecordStore *store = find(name))
        return *store;
    auto store = RecordStore::open(_folder, name);
    RecordStore &result = *store;
    _open[name] = std::move(store);
    return result;
}

void StoreRegistry::close(const QString &name)
{
    _open.erase(name);
}

void StoreRegistry::deleteFromDisk(const QString &name)
{
    close(name);
    RecordStore::deleteFiles(_folder, name);
}

} // namespace quenlith
