#include "StoreCommands.h"

#include "Console.h"
#include "core/Failure.h"
#include "store/RecordStore.h"
#include "store/StoreLock.h"
#include "store/StoreScan.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace quenlith::cli {

namespace {

constexpr int kUsageError = 64;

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

// Reads the file under the store's lock without changing it, damaged tail included.
StoreScan scanLocked(const StoreFile &file)
{
    StoreLock lock = StoreLock::acquire(file.folder, file.name);
    QFile data(file.path);
    if (!data.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Cannot read %1: %2").arg(file.path, data.errorString()));
    return scanStoreBytes(data.readAll());
}

int dump(const StoreFile &file)
{
    const StoreScan scan = scanLocked(file);
    auto print = [](const QJsonValue &key, const QString &value) {
        const QJsonObject line{{QStringLiteral("key"), key}, {QStringLiteral("value"), value}};
        out() << QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)) << '\n';
    };
    for (const auto &[key, entry] : scan.integerKeys)
        print(QJsonValue(qint64(key)), entry.value);
    for (const auto &[key, entry] : scan.textKeys)
        print(QJsonValue(key), entry.value);
    if (scan.hasDamagedTail())
        err() << "warning: damaged tail ignored: " << scan.damage << '\n';
    return 0;
}

int verify(const StoreFile &file)
{
    const StoreScan scan = scanLocked(file);
    out() << "frames read: " << scan.framesRead << '\n'
          << "live keys: " << (scan.textKeys.size() + scan.integerKeys.size()) << '\n'
          << "obsolete frames: " << scan.obsoleteFrames << '\n'
          << "file size: " << scan.fileSize << '\n';
    if (!scan.hasDamagedTail()) {
        out() << "damaged tail: none\n";
        return 0;
    }
    out() << "damaged tail: " << (scan.fileSize - scan.validEnd) << " byte(s) from offset " << scan.validEnd
          << " (" << scan.damage << ")\n";
    return 1;
}

int compact(const StoreFile &file)
{
    auto store = RecordStore::open(file.folder, file.name);
    const qint64 before = store->fileSize();
    store->compact();
    out() << "compacted " << file.path << ": " << before << " -> " << store->fileSize() << " bytes\n";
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
        "       quenlith-cli store delete FILE KEY\n");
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
        auto store = RecordStore::open(file.folder, file.name);
        if (action == QStringLiteral("put"))
            store->put(arguments[2], arguments[3]);
        else
            store->remove(arguments[2]);
        return 0;
    } catch (const std::exception &error) {
        err() << "quenlith-cli: " << describe(error) << '\n';
        return 2;
    }
}

} // namespace quenlith::cli
