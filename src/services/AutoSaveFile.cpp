#include "AutoSaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace quenlith::AutoSaveFile {

QString folderFor(const QString &mediaPath)
{
    const QFileInfo media(mediaPath);
    const QString name = media.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return QDir(media.path()).filePath((dot < 0 ? name : name.left(dot)) + QStringLiteral("_quenlith"));
}

bool append(const QString &path, const QString &text, bool sync)
{
    QFile file(path);
    if (!file.open(QIODevice::Append) || file.write(text.toUtf8()) < 0 || !file.flush())
        return false;
    return !sync || ::fsync(file.handle()) == 0;
}

} // namespace quenlith::AutoSaveFile
