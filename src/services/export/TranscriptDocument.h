#pragma once

#include <QByteArray>
#include <QString>

namespace quenlith {

// A transcript as an OpenDocument text for word processors, written with
// Qt's own document writer: the file name as title, the date it was
// transcribed under it (when known), then the text, one paragraph per line.
class TranscriptDocument {
public:
    // From a stored transcript (its header gives the date), with or without
    // its time markers. Empty when the writer fails.
    static QByteArray odt(const QString &title, const QString &stored, bool includeTimestamps);
};

} // namespace quenlith
