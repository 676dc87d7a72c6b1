/*
 * Keeps one shared RecordStore per name for a folder, opened either on the calling thread or
 * through a background job that concurrent callers share while its name sits in _opening. Every
 * successful open passes through opened(), which clears the name's unavailable and held-elsewhere
 * marks and records any repaired damage. Callers record failures with markUnavailable, and screens
 * read the reasons back.
 */
#include "StoreRegistry.h"

#include "StoreErrors.h"
#include "core/Failure.h"
#include "platform/Background.h"

namespace quenlith {

StoreRegistry::StoreRegistry(QString folder) : _folder(std::move(folder)) {}

StoreRegistry::~StoreRegistry() = default;

bool StoreRegistry::isOpen(const QString &name) const
{
    return _open.count(name) != 0;
}

RecordStore *StoreRegistry::find(const QString &name) const
{
    const auto found = _open.find(name);
    return found == _open.end() ? nullptr : found->second.get();
}

RecordStore &StoreRegistry::open(const QString &name, RecordStore::OpenMode mode)
{
    // An already open store is returned as it is, and the requested mode is then ignored.
    if (RecordStore *store = find(name))
        return *store;
    std::shared_ptr<RecordStore> store = RecordStore::open(_folder, name, mode);
    opened(name, store);
    return *store;
}

QCoro::Task<RecordStore *> StoreRegistry::openInBackground(QString name, RecordStore::OpenMode mode)
{
    if (RecordStore *store = find(name))
        co_return store;
    std::shared_ptr<OpenJob> job;
    if (const auto pending = _opening.find(name); pending != _opening.end()) {
        job = pending->second;
    } else {
        job = OpenJob::start([folder = _folder, name, mode] {
            return std::shared_ptr<RecordStore>(RecordStore::open(folder, name, mode));
        });
        _opening[name] = job;
    }
    // Taken before the wait: if the registry is destroyed in the meantime, this coroutine must not
    // touch its members afterwards.
    const std::weak_ptr<int> alive = lifetime();
    co_await job->finished();
    if (alive.expired())
        throw Failure(QStringLiteral("The stores were closed while %1 was being opened").arg(name));
    // A waiter removes the entry only while it still holds its own job, so a newer job started for
    // the same name after an earlier removal stays registered.
    if (const auto pending = _opening.find(name); pending != _opening.end() && pending->second == job)
        _opening.erase(pending);
    std::shared_ptr<RecordStore> store = job->outcome();
    // Each waiter on a shared job resumes here; the first one registers the store, and later ones
    // find it open and return that same pointer.
    if (RecordStore *already = find(name))
        co_return already;
    opened(name, store);
    co_return store.get();
}

void StoreRegistry::opened(const QString &name, std::shared_ptr<RecordStore> store)
{
    _unavailable.remove(name);
    _heldElsewhere.remove(name);
    if (store->repairedDamage())
        _repairedDamage.insert(name, store->keptCopy());
    _open[name] = std::move(store);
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

void StoreRegistry::markUnavailable(const QString &name, const std::exception &error)
{
    _unavailable.insert(name, describe(error));
    // The exception's dynamic type decides: only a StoreInUseError counts as held elsewhere, and
    // any other reason clears an earlier mark.
    if (dynamic_cast<const StoreInUseError *>(&error))
        _heldElsewhere.insert(name);
    else
        _heldElsewhere.remove(name);
}

QStringList StoreRegistry::heldElsewhere() const
{
    QStringList names(_heldElsewhere.cbegin(), _heldElsewhere.cend());
    names.sort();
    return names;
}

} // namespace quenlith
