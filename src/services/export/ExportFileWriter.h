#pragma once

#include <QByteArray>
#include <QString>

namespace quenlith {

// One file of an export with what goes beside it. Plain data, so that the
// writing can run on a worker thread.
struct ExportWrite {
    QString folder; // the export folder, created when missing
    QString fileName;
    QByteArray content;
    QByteArray metadata;          // metadata.json for the folder
    bool replaceMetadata = false; // write it even when the folder has one
};

// Writes export files. Each file is written whole beside its name, synced to
// disk and only then renamed over the old one (see StagedFile), so an export
// that cannot be written, on a full disk say, keeps the earlier file and
// leaves no temporary file behind.
class ExportFileWriter {
public:
    // Creates the folder, writes the file, then metadata.json when the folder
    // has none (or when asked to replace it). Throws a Failure with the
    // system's reason when the folder, the file or metadata.json cannot be
    // written; when either file cannot be written whole, the folder keeps
    // what it held.
    static void write(const ExportWrite &file);
};

} // namespace quenlith
