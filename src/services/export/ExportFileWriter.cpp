#include "ExportFileWriter.h"

#include "StagedFile.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "core/FileIo.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

namespace quenlith {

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
    const QString metadataPath = dir.filePath(QStringLiteral("metadata.json"));
    // metadata.json is part of what was asked for: both files are staged
    // before either is put in place, so when one does not fit, neither
    // replaces what the folder held and the file counts as failed.
    StagedFile exported(dir.filePath(file.fileName), file.content);
    std::optional<StagedFile> metadata;
    if (file.replaceMetadata || !QFileInfo::exists(metadataPath))
        metadata.emplace(metadataPath, file.metadata);
    exported.commit();
    if (metadata)
        metadata->commit();
    FileIo::syncFolder(file.folder); // so that the renames outlast a power cut
}

} // namespace quenlith
