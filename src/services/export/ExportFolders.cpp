#include "ExportFolders.h"

#include "core/Failure.h"

#include <QDir>
#include <QSet>

namespace quenlith {

namespace {

const QString kSuffix = QStringLiteral("_quenlith");

bool isInside(const QString &folder, const QString &root)
{
    return folder == root || folder.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

} // namespace

QString ExportFolders::parentFor(const VideoFile &entry, const ExportTarget &target)
{
    const QString mediaFolder = QDir::cleanPath(entry.directory());
    if (target.location != SaveLocation::custom || !target.pickedFolder)
        return mediaFolder;
    const QString picked = QDir::cleanPath(*target.pickedFolder);
    if (!target.projectRoot)
        return picked;
    const QString root = QDir::cleanPath(*target.projectRoot);
    if (!isInside(mediaFolder, root))
        return picked;
    const QString relative = QDir(root).relativeFilePath(mediaFolder);
    return relative.isEmpty() || relative == QStringLiteral(".") ? picked : QDir(picked).filePath(relative);
}

ExportFolders::ExportFolders(const QList<std::shared_ptr<VideoFile>> &queue, const ExportTarget &target)
{
    QSet<QString> taken;
    for (const auto &entry : queue) {
        if (_entries.contains(entry->file))
            continue;
        _entries.insert(entry->file, entry);
        const QDir parent(parentFor(*entry, target));
        // The plain name first; a name another media file took already keeps the extension.
        QString folder = parent.filePath(entry->baseName() + kSuffix);
        if (taken.contains(folder))
            folder = parent.filePath(entry->name() + kSuffix);
        for (int n = 2; taken.contains(folder); ++n)
            folder = parent.filePath(QStringLiteral("%1 (%2)%3").arg(entry->name()).arg(n).arg(kSuffix));
        taken.insert(folder);
        _folders.insert(entry->file, folder);
    }
}

const VideoFile &ExportFolders::entryOf(const QString &path) const
{
    const auto found = _entries.constFind(path);
    if (found == _entries.constEnd())
        throw Failure(QStringLiteral("File not found in queue"));
    return **found;
}

QString ExportFolders::folderOf(const QString &path) const
{
    const auto found = _folders.constFind(path);
    if (found == _folders.constEnd())
        throw Failure(QStringLiteral("File not found in queue"));
    return *found;
}

} // namespace quenlith
