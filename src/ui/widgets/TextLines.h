#pragma once

#include <QFont>
#include <QString>

namespace quenlith::TextLines {

// `text` broken into at most `lines` lines of `width` pixels in `font`
// (joined by "\n"), between words where it can, the last line cut with an
// ellipsis when text is left over.
QString elided(const QString &text, const QFont &font, int width, int lines);

} // namespace quenlith::TextLines
