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

// Writes export files. Each file is replaced atomically: it is written to a
// temporary file beside it and renamed over the old one only once complete,
// so a failed export never leaves half a file where a good one stood.
class ExportFileWriter {
public:
    // Creates the folder, writes the file, then metadata.json when the folder
    // has none (or when asked to replace it). Throws a Failure with the reason
    // when the folder or the file cannot be written; a metadata.json that
    // cannot be written is only logged.
    static void write(const ExportWrite &file);

    // Throws a Failure with the reason.
    static void writeAtomically(const QString &path, const QByteArray &content);
};

} // namespace quenlith
