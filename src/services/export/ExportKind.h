#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <variant>

namespace quenlith {

class ExportLanguages;
class ExportSubtitles;
class Records;
struct ExportSession;
struct VideoFile;

// What the kinds of one walk read through.
struct ExportContext {
    const Records &records;
    const ExportLanguages &languages;
    const ExportSubtitles &subtitles;
    const ExportSession &session;
};

// One file a kind makes of a media file.
struct ExportItem {
    QString fileName;
    QString content;
    // A file that is not text (a document): written as it is, `content` unused.
    std::optional<QByteArray> bytes;
};

// A media file a kind has nothing to write for: the log line says why.
struct ExportSkip {
    QString logLine;
    bool countsAsFailure = true;
};

using ExportPreparation = std::variant<ExportItem, ExportSkip>;

// One kind of export file (transcript text or subtitles, summary,
// translation text or subtitles): what it writes for one media file, made
// from the stored records on the UI thread. Errors are thrown.
class ExportKind {
public:
    virtual ~ExportKind() = default;

    virtual ExportPreparation prepare(const VideoFile &entry, const QString &folder) = 0;
    // Inserted into the error line of one file ("summary for ").
    virtual QString errorSubject() const { return QString(); }
    // The transcript kinds write metadata.json for their first file even
    // when the folder has one: the export then states the records as they are now.
    virtual bool refreshesMetadataFirst() const { return false; }
};

} // namespace quenlith
