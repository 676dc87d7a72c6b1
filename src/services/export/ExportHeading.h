#pragma once

#include <QString>

namespace quenlith::ExportHeading {

// The lines that open an exported summary or translation, up to and with the
// blank line before the text.
QString summary(const QString &mediaName);
QString translation(const QString &mediaName, const QString &languageName);

} // namespace quenlith::ExportHeading
