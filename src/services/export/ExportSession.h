#pragma once

#include <QSet>
#include <QString>

namespace quenlith {

// What one export (all the kinds chosen in one go) has written so far, so
// that no kind replaces a file another kind of the same export wrote.
struct ExportSession {
    QSet<QString> writtenFiles; // full paths
};

} // namespace quenlith
