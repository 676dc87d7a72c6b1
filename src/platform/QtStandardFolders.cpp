#include "QtStandardFolders.h"

#include "core/PrivateFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace quenlith {

QString QtStandardFolders::documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString QtStandardFolders::applicationSupportFolder()
{
    // Fixed name, whatever the running program is called (app, command line, tests).
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("Quenlith"));
}

QString QtStandardFolders::cacheFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : QDir(cache).filePath(QStringLiteral("quenlith"));
}

QString QtStandardFolders::temporaryFolder()
{
    // On disk, in the user's cache folder: the bridge file of a recording of
    // several hours is hundreds of megabytes, too much for a RAM-backed
    // runtime folder or /tmp.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString path = QDir(cache).filePath(QStringLiteral("quenlith/tmp"));
    ensurePrivateFolder(path);
    return path;
}

} // namespace quenlith
