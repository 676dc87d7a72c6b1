#pragma once

#include "RecordStore.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <exception>
#include <map>
#include <memory>

namespace quenlith {

template <typename Result>
class BackgroundJob;

// The named stores of one process, all in one folder (the user's documents
// folder). Stores stay open until closed here or the registry goes away.
class StoreRegistry {
public:
    explicit StoreRegistry(QString folder);
    ~StoreRegistry();

    const QString &folder() const { return _folder; }
    bool isOpen(const QString &name) const;
    RecordStore *find(const QString &name) const;

    // Returns the open store, opening it first when needed. Throws on failure.
    RecordStore &open(const QString &name, RecordStore::OpenMode mode = RecordStore::OpenMode::Normal);
    // The same, with the file read on a worker thread while the caller's event
    // loop goes on. Callers that ask for a store that is being opened wait for
    // that one opening.
    QCoro::Task<RecordStore *> openInBackground(QString name,
                                                RecordStore::OpenMode mode = RecordStore::OpenMode::Normal);
    void close(const QString &name);
    // Closes the store when open and deletes its files.
    void deleteFromDisk(const QString &name);

    // Stores that could not be opened, with the reason, so that screens can
    // tell the user. Opening a store removes it from the list.
    void markUnavailable(const QString &name, const std::exception &error);
    const QMap<QString, QString> &unavailable() const { return _unavailable; }
    // Those of them that failed because another process holds them: worth
    // trying again once that process lets go.
    QStringList heldElsewhere() const;
    // Stores whose damage was repaired when they were opened here, with the
    // copy of the damaged file kept beside them.
    const QMap<QString, QString> &repairedDamage() const { return _repairedDamage; }

    // Expires when the registry goes away: coroutines that hold a reference
    // to it across a wait check this before using it again.
    std::weak_ptr<int> lifetime() const { return _lifetime; }

private:
    using OpenJob = BackgroundJob<std::shared_ptr<RecordStore>>;

    void opened(const QString &name, std::shared_ptr<RecordStore> store);

    QString _folder;
    std::map<QString, std::shared_ptr<RecordStore>> _open;
    std::map<QString, std::shared_ptr<OpenJob>> _opening;
    QMap<QString, QString> _unavailable;
    QSet<QString> _heldElsewhere;
    QMap<QString, QString> _repairedDamage;
    std::shared_ptr<int> _lifetime = std::make_shared<int>(0);
};

} // namespace quenlith
