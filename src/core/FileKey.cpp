#include "FileKey.h"

#include <QCryptographicHash>

namespace quenlith {

QString getFileKey(const QString &path)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Md5).toHex());
}

} // namespace quenlith
