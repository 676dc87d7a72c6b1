#include "StoreCommands.h"

#include "Arguments.h"
#include "CliErrors.h"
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
        throw UsageError(QStringLiteral("%1 is not a store file (expected a name ending in %2)").arg(argument, suffix));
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
    return exitcode::kSuccess;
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
        return exitcode::kSuccess;
    }
    out() << "damaged tail: " << (scan.fileSize - scan.validEnd) << " byte(s) from offset " << scan.validEnd
          << " (" << scan.damage << ")\n";
    return exitcode::kStoreTornTail;
}

int compact(const StoreFile &file)
{
    auto store = RecordStore::open(file.folder, file.name);
    const qint64 before = store->fileSize();
    store->compact();
    out() << "compacted " << file.path << ": " << before << " -> " << store->fileSize() << " bytes\n";
    return exitcode::kSuccess;
}

} // namespace

int runStoreCommand(const QStringList &arguments)
{
    const QStringList words = parseArguments(arguments, {}).positionals;
    const QString action = words.value(0);
    const qsizetype expected = action == QStringLiteral("put") ? 4 : action == QStringLiteral("delete") ? 3 : 2;
    if (!QStringList{"dump", "verify", "compact", "put", "delete"}.contains(action))
        throw UsageError(action.isEmpty() ? QStringLiteral("store needs an action")
                                          : QStringLiteral("unknown store action: %1").arg(action));
    if (words.size() != expected)
        throw UsageError(QStringLiteral("store %1 takes %2 argument(s)").arg(action).arg(expected - 1));
    const StoreFile file = locate(words[1]);
    // Only put may create a store; every other action needs the file.
    if (action != QStringLiteral("put") && !QFileInfo(file.path).isFile())
        throw CommandError(exitcode::kNoInput, QStringLiteral("no such store file: %1").arg(file.path));
    if (action == QStringLiteral("dump"))
        return dump(file);
    if (action == QStringLiteral("verify"))
        return verify(file);
    if (action == QStringLiteral("compact"))
        return compact(file);
    auto store = RecordStore::open(file.folder, file.name);
    if (action == QStringLiteral("put"))
        store->put(words[2], words[3]);
    else
        store->remove(words[2]);
    return exitcode::kSuccess;
}

} // namespace quenlith::cli
