#include "ExportFileWriter.h"

#include "core/DiagnosticLog.h"
#include "core/Failure.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace quenlith {

void ExportFileWriter::writeAtomically(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Failure(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    if (file.write(content) != content.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw Failure(QStringLiteral("Cannot write %1: %2").arg(path, reason));
    }
    if (!file.commit())
        throw Failure(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

void ExportFileWriter::write(const ExportWrite &file)
{
    const QFileInfo folder(file.folder);
    if (!folder.isDir()) {
        if (folder.exists())
            throw Failure(QStringLiteral("%1 exists and is not a folder").arg(file.folder));
        if (!QDir().mkpath(file.folder))
            throw Failure(QStringLiteral("Cannot create the folder %1").arg(file.folder));
        logLine(QStringLiteral("📁 Created export folder: %1").arg(file.folder));
    }
    const QDir dir(file.folder);
    writeAtomically(dir.filePath(file.fileName), file.content);
    const QString metadata = dir.filePath(QStringLiteral("metadata.json"));
    if (!file.replaceMetadata && QFileInfo::exists(metadata))
        return;
    try {
        writeAtomically(metadata, file.metadata);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ Error creating metadata.json: %1").arg(describe(error)));
    }
}

} // namespace quenlith
