#pragma once

#include <QString>

namespace quenlith::AutoSaveFile {

// The auto-save folder beside a media file: "<media name without its
// extension>_quenlith" (the extension is what follows the last ".").
QString folderFor(const QString &mediaPath);

// Appends UTF-8 text; with `sync`, the file is flushed to disk as well, so a
// crash right after loses nothing already written. False on any failure.
bool append(const QString &path, const QString &text, bool sync);

} // namespace quenlith::AutoSaveFile
