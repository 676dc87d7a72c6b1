#include "StoreCommands.h"

#include "Console.h"
#include "core/Failure.h"
#include "store/RecordStore.h"
#include "store/StoreAccessors.h"
#include "store/StoreErrors.h"
#include "store/StoreRegistry.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace quenlith::cli {

namespace {

constexpr int kUsageError = 64;
// `store verify`: what the file holds besides intact frames.
constexpr int kTornTail = 1;
constexpr int kGeneralError = 2;
constexpr int kDamaged = 3;
constexpr int kFormatError = 4;

struct StoreFile {
    QString folder;
    QString name;
    QString path;
};

StoreFile locate(const QString &argument)
{
    const QFileInfo info(argument);
    const QString suffix = QLatin1String(RecordStore::kExtension);
    if (!info.fileName().endsWith(suffix) || info.fileName().size() == suffix.size())
        throw Failure(QStringLiteral("%1 is not a store file (expected a name ending in %2)").arg(argument, suffix));
    return {info.absolutePath(), info.fileName().chopped(suffix.size()), info.absoluteFilePath()};
}

QString tornTail(const StoreScan &scan)
{
    return QStringLiteral("%1 byte(s) from offset %2 (%3)")
        .arg(scan.fileSize - scan.validEnd)
        .arg(scan.validEnd)
        .arg(scan.tornTailReason);
}

// Prints each record as one JSON line, reading one value at a time.
int dump(const StoreFile &file)
{
    auto store = RecordStore::open(file.folder, file.name, RecordStore::OpenMode::Inspect);
    store->forEach([](const QVariant &key, const QString &value) {
        const QJsonObject line{{QStringLiteral("key"), QJsonValue::fromVariant(key)}, {QStringLiteral("value"), value}};
        out() << QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)) << '\n';
    });
    const StoreScan &scan = store->scan();
    if (scan.hasDamage())
        err() << "warning: damaged bytes skipped: " << scan.describeDamage() << '\n';
    if (scan.hasTornTail())
        err() << "warning: damaged tail ignored: " << tornTail(scan) << '\n';
    return 0;
}

int verify(const StoreFile &file)
{
    std::unique_ptr<RecordStore> store;
    try {
        store = RecordStore::open(file.folder, file.name, RecordStore::OpenMode::Inspect);
    } catch (const StoreFormatError &error) {
        out() << "format error: " << error.message() << '\n';
        return kFormatError;
    }
    const StoreScan &scan = store->scan();
    out() << "frames read: " << scan.framesRead << '\n'
          << "live keys: " << (scan.textKeys.size() + scan.integerKeys.size()) << '\n'
          << "obsolete frames: " << scan.obsoleteFrames << '\n'
          << "file size: " << scan.fileSize << '\n';
    out() << "damage: " << (scan.hasDamage() ? scan.describeDamage() : QStringLiteral("none")) << '\n';
    out() << "damaged tail: " << (scan.hasTornTail() ? tornTail(scan) : QStringLiteral("none")) << '\n';
    if (scan.hasDamage())
        return kDamaged;
    return scan.hasTornTail() ? kTornTail : 0;
}

int compact(const StoreFile &file)
{
    StoreRegistry stores(file.folder);
    RecordStore &store = openWithRecovery(stores, file.name);
    const qint64 before = store.fileSize();
    store.compact();
    out() << "compacted " << file.path << ": " << before << " -> " << store.fileSize() << " bytes\n";
    return 0;
}

} // namespace

int runStoreCommand(const QStringList &arguments)
{
    const QString usage = QStringLiteral(
        "usage: quenlith-cli store dump FILE\n"
        "       quenlith-cli store verify FILE\n"
        "       quenlith-cli store compact FILE\n"
        "       quenlith-cli store put FILE KEY VALUE\n"
        "       quenlith-cli store delete FILE KEY\n"
        "verify exits with 0 for a clean file, 1 for a torn tail (an incomplete last write),\n"
        "3 for damaged bytes followed by intact records, 4 for a record this version cannot read.\n"
        "put, delete and compact repair a damaged store first, keeping a copy of the damaged file.\n");
    const QString action = arguments.value(0);
    const qsizetype expected = action == QStringLiteral("put") ? 4 : action == QStringLiteral("delete") ? 3 : 2;
    if (arguments.size() != expected ||
        !QStringList{"dump", "verify", "compact", "put", "delete"}.contains(action)) {
        err() << usage;
        return kUsageError;
    }
    try {
        const StoreFile file = locate(arguments[1]);
        if (action == QStringLiteral("dump"))
            return dump(file);
        if (action == QStringLiteral("verify"))
            return verify(file);
        if (action == QStringLiteral("compact"))
            return compact(file);
        StoreRegistry stores(file.folder);
        RecordStore &store = openWithRecovery(stores, file.name);
        if (action == QStringLiteral("put"))
            store.put(arguments[2], arguments[3]);
        else
            store.remove(arguments[2]);
        return 0;
    } catch (const std::exception &error) {
        err() << "quenlith-cli: " << describe(error) << '\n';
        return kGeneralError;
    }
}

} // namespace quenlith::cli
