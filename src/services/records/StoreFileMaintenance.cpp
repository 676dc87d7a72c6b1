#include "StoreFileMaintenance.h"

#include "RecordsErrors.h"
#include "store/RecordStore.h"
#include "store/StoreAccessors.h"
#include "store/StoreErrors.h"
#include "store/StoreRegistry.h"

#include <QFileInfo>

namespace quenlith {

namespace {

StoreFileCheck checkOf(const StoreScan &scan)
{
    StoreFileCheck check;
    check.framesRead = scan.framesRead;
    check.liveKeys = qint64(scan.textKeys.size() + scan.integerKeys.size());
    check.obsoleteFrames = scan.obsoleteFrames;
    check.fileSize = scan.fileSize;
    if (scan.hasDamage())
        check.damage = scan.describeDamage();
    if (scan.hasTornTail())
        check.tornTail =
            QStringLiteral("%1 byte(s) from offset %2 (%3)").arg(scan.tornTailBytes).arg(scan.validEnd).arg(scan.tornTailReason);
    return check;
}

template <typename Work>
auto asRecordsErrors(Work work)
{
    try {
        return work();
    } catch (const StoreInUseError &error) {
        throw RecordsInUseError(error.message());
    } catch (const StoreFormatError &error) {
        throw StoreFileFormatError(error.message());
    }
}

} // namespace

StoreFileMaintenance::StoreFileMaintenance(QString folder, QString name, QString path)
    : _folder(std::move(folder)), _name(std::move(name)), _path(std::move(path))
{
}

QString StoreFileMaintenance::extension()
{
    return QLatin1String(RecordStore::kExtension);
}

std::optional<StoreFileMaintenance> StoreFileMaintenance::at(const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = extension();
    if (!info.fileName().endsWith(suffix) || info.fileName().size() == suffix.size())
        return std::nullopt;
    return StoreFileMaintenance(info.absolutePath(), info.fileName().chopped(suffix.size()), info.absoluteFilePath());
}

bool StoreFileMaintenance::exists() const
{
    return QFileInfo(_path).isFile();
}

StoreFileCheck StoreFileMaintenance::dump(const std::function<void(const QVariant &, const QString &)> &visit) const
{
    return asRecordsErrors([&] {
        auto store = RecordStore::open(_folder, _name, RecordStore::OpenMode::Inspect);
        if (visit)
            store->forEach(visit);
        return checkOf(store->scan());
    });
}

StoreFileCheck StoreFileMaintenance::verify() const
{
    return dump(nullptr);
}

std::pair<qint64, qint64> StoreFileMaintenance::compact()
{
    return asRecordsErrors([&] {
        StoreRegistry stores(_folder);
        RecordStore &store = openWithRecovery(stores, _name);
        const qint64 before = store.fileSize();
        store.compact();
        return std::make_pair(before, store.fileSize());
    });
}

void StoreFileMaintenance::put(const QString &key, const QString &value)
{
    asRecordsErrors([&] {
        StoreRegistry stores(_folder);
        RecordStore &store = openWithRecovery(stores, _name);
        store.put(key, value);
        store.waitForCompaction(); // the command ends here: a compaction it starts is finished first
    });
}

void StoreFileMaintenance::remove(const QString &key)
{
    asRecordsErrors([&] {
        StoreRegistry stores(_folder);
        RecordStore &store = openWithRecovery(stores, _name);
        store.remove(key);
        store.waitForCompaction();
    });
}

} // namespace quenlith
