#include "HelperProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace quenlith {

QString HelperProgram::path(const QString &name)
{
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QString beside = programFolder.filePath(name);
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QDir::cleanPath(programFolder.filePath(QStringLiteral("../libexec/quenlith/") + name));
}

} // namespace quenlith
