#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace quenlith {

// What a pass over a store file found, without changing it.
struct StoreFileCheck {
    qint64 framesRead = 0;
    qint64 liveKeys = 0;
    qint64 obsoleteFrames = 0;
    qint64 fileSize = 0;
    std::optional<QString> damage;   // unreadable bytes skipped, described
    std::optional<QString> tornTail; // an incomplete last write, described
};

// Maintenance of one store file named by its path, whatever store it is:
// the command line's `store` actions. A store another process holds is
// refused with RecordsInUseError.
class StoreFileMaintenance {
public:
    // None when the name does not end in the store-file extension.
    static std::optional<StoreFileMaintenance> at(const QString &path);
    static QString extension();

    const QString &path() const { return _path; }
    bool exists() const;

    // Reads only: every record, integer keys first, then text keys in
    // ascending order, one value at a time. Throws StoreFileFormatError for
    // a record this version cannot read.
    StoreFileCheck dump(const std::function<void(const QVariant &key, const QString &value)> &visit) const;
    StoreFileCheck verify() const;

    // These open the store as the app does (a damaged one is repaired, keeping a copy).
    // The file's size before and after.
    std::pair<qint64, qint64> compact();
    void put(const QString &key, const QString &value);
    void remove(const QString &key);

private:
    StoreFileMaintenance(QString folder, QString name, QString path);

    QString _folder;
    QString _name;
    QString _path;
};

} // namespace quenlith
