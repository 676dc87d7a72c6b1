/*
 * Starts an external program detached from this process, throwing a Failure when it cannot.
 */
#include "DetachedProgramLauncher.h"

#include "core/Failure.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace quenlith {

void DetachedProgramLauncher::startDetached(const QString &program, const QStringList &arguments)
{
    // Empty when no executable by that name is found on the PATH; the Failure then names the
    // program as it was given.
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        throw Failure(QStringLiteral("%1 was not found").arg(program));
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    process.setWorkingDirectory(QDir::homePath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // On failure the message carries the resolved path and QProcess's error string.
    if (!process.startDetached())
        throw Failure(QStringLiteral("cannot start %1: %2").arg(path, process.errorString()));
}

} // namespace quenlith
