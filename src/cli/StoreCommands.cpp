#include "StoreCommands.h"

#include "Arguments.h"
#include "CliErrors.h"
#include "Console.h"
#include "services/records/RecordsErrors.h"
#include "services/records/StoreFileMaintenance.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace quenlith::cli {

namespace {

StoreFileMaintenance locate(const QString &argument)
{
    std::optional<StoreFileMaintenance> file = StoreFileMaintenance::at(argument);
    if (!file)
        throw UsageError(QStringLiteral("%1 is not a store file (expected a name ending in %2)")
                             .arg(argument, StoreFileMaintenance::extension()));
    return *file;
}

// Prints each record as one JSON line, reading one value at a time.
int dump(const StoreFileMaintenance &file)
{
    const StoreFileCheck check = file.dump([](const QVariant &key, const QString &value) {
        const QJsonObject line{{QStringLiteral("key"), QJsonValue::fromVariant(key)}, {QStringLiteral("value"), value}};
        out() << QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)) << '\n';
    });
    if (check.damage)
        err() << "warning: damaged bytes skipped: " << *check.damage << '\n';
    if (check.tornTail)
        err() << "warning: damaged tail ignored: " << *check.tornTail << '\n';
    return exitcode::kSuccess;
}

int verify(const StoreFileMaintenance &file)
{
    StoreFileCheck check;
    try {
        check = file.verify();
    } catch (const StoreFileFormatError &error) {
        out() << "format error: " << error.message() << '\n';
        return exitcode::kStoreFormatError;
    }
    out() << "frames read: " << check.framesRead << '\n'
          << "live keys: " << check.liveKeys << '\n'
          << "obsolete frames: " << check.obsoleteFrames << '\n'
          << "file size: " << check.fileSize << '\n';
    out() << "damage: " << check.damage.value_or(QStringLiteral("none")) << '\n';
    out() << "damaged tail: " << check.tornTail.value_or(QStringLiteral("none")) << '\n';
    if (check.damage)
        return exitcode::kStoreDamaged;
    return check.tornTail ? exitcode::kStoreTornTail : exitcode::kSuccess;
}

int compact(StoreFileMaintenance &file)
{
    const auto [before, after] = file.compact();
    out() << "compacted " << file.path() << ": " << before << " -> " << after << " bytes\n";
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
    StoreFileMaintenance file = locate(words[1]);
    // Only put may create a store; every other action needs the file.
    if (action != QStringLiteral("put") && !file.exists())
        throw CommandError(exitcode::kNoInput, QStringLiteral("no such store file: %1").arg(file.path()));
    if (action == QStringLiteral("dump"))
        return dump(file);
    if (action == QStringLiteral("verify"))
        return verify(file);
    if (action == QStringLiteral("compact"))
        return compact(file);
    // A damaged store is repaired first, as the app does, keeping a copy.
    if (action == QStringLiteral("put"))
        file.put(words[2], words[3]);
    else
        file.remove(words[2]);
    return exitcode::kSuccess;
}

} // namespace quenlith::cli
