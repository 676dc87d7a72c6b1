#include "StoreCommands.h"

#include "Arguments.h"
#include "CliErrors.h"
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

QString tornTail(const StoreScan &scan)
{
    return QStringLiteral("%1 byte(s) from offset %2 (%3)")
        .arg(scan.tornTailBytes)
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
    return exitcode::kSuccess;
}

int verify(const StoreFile &file)
{
    std::unique_ptr<RecordStore> store;
    try {
        store = RecordStore::open(file.folder, file.name, RecordStore::OpenMode::Inspect);
    } catch (const StoreFormatError &error) {
        out() << "format error: " << error.message() << '\n';
        return exitcode::kStoreFormatError;
    }
    const StoreScan &scan = store->scan();
    out() << "frames read: " << scan.framesRead << '\n'
          << "live keys: " << (scan.textKeys.size() + scan.integerKeys.size()) << '\n'
          << "obsolete frames: " << scan.obsoleteFrames << '\n'
          << "file size: " << scan.fileSize << '\n';
    out() << "damage: " << (scan.hasDamage() ? scan.describeDamage() : QStringLiteral("none")) << '\n';
    out() << "damaged tail: " << (scan.hasTornTail() ? tornTail(scan) : QStringLiteral("none")) << '\n';
    if (scan.hasDamage())
        return exitcode::kStoreDamaged;
    return scan.hasTornTail() ? exitcode::kStoreTornTail : exitcode::kSuccess;
}

int compact(const StoreFile &file)
{
    StoreRegistry stores(file.folder);
    RecordStore &store = openWithRecovery(stores, file.name);
    const qint64 before = store.fileSize();
    store.compact();
    out() << "compacted " << file.path << ": " << before << " -> " << store.fileSize() << " bytes\n";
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
    // A damaged store is repaired first, as the app does, keeping a copy.
    StoreRegistry stores(file.folder);
    RecordStore &store = openWithRecovery(stores, file.name);
    if (action == QStringLiteral("put"))
        store.put(words[2], words[3]);
    else
        store.remove(words[2]);
    return exitcode::kSuccess;
}

} // namespace quenlith::cli
