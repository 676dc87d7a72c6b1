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

QString engineModelPath(SpeechModel model)
{
    return QDir(userHomeFolder()).filePath(QStringLiteral("Library/ggml-%1.bin").arg(modelInfo(model).engineName));
}

} // namespace quenlith
