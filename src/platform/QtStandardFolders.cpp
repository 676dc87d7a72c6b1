#include "QtStandardFolders.h"

#include "core/PrivateFolder.h"

#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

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

QString QtStandardFolders::temporaryFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString path = !runtime.isEmpty() && QDir(runtime).exists()
                             ? QDir(runtime).filePath(QStringLiteral("quenlith"))
                             : QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                   .filePath(QStringLiteral("quenlith-%1").arg(::getuid()));
    ensurePrivateFolder(path);
    return path;
}

} // namespace quenlith
