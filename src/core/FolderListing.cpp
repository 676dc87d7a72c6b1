#include "FolderListing.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>

namespace quenlith {

FolderListing FolderListing::read(const QString &folder)
{
    FolderListing listing;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        listing.error = QString::fromLocal8Bit(std::strerror(errno));
        return listing;
    }
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    while (true) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                listing.error = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..")
            continue;
        const QString name = QFile::decodeName(raw);
        if (QFile::encodeName(name) != raw)
            listing.undecodableNames.append({name, entry->d_type == DT_DIR});
        else
            listing.paths << prefix + name;
    }
    ::closedir(dir);
    // By name, ignoring case, as folder listings are shown everywhere else.
    std::stable_sort(listing.paths.begin(), listing.paths.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return listing;
}

} // namespace quenlith
