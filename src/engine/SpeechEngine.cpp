#include "SpeechEngine.h"

#include "core/Failure.h"

#include <QDir>

namespace quenlith {

QString userHomeFolder()
{
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        home = qEnvironmentVariable("USERPROFILE");
    if (home.isEmpty())
        throw Failure(QStringLiteral("Cannot determine user home directory"));
    return home;
}

QString engineModelFolder()
{
    // The per-user data folder of the XDG base directories; a relative value
    // is not valid there and is ignored.
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || QDir::isRelativePath(data))
        data = QDir(userHomeFolder()).filePath(QStringLiteral(".local/share"));
    return QDir(data).filePath(QStringLiteral("Quenlith/engine"));
}

QString engineModelPath(SpeechModel model)
{
    return QDir(engineModelFolder()).filePath(QStringLiteral("ggml-%1.bin").arg(modelInfo(model).engineName));
}

} // namespace quenlith
