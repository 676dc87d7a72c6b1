#pragma once

#include <QString>

namespace quenlith {
class Records;
}
namespace quenlith::status {
class FileActivity;
}

namespace quenlith::runs {

// Where finished summaries and translations are kept, for the tab's runs and
// the batch runs alike.
namespace AiResults {

// The language stored beside a summary: the transcription language when the
// engine knows it, else "en".
QString summaryLanguageCode(const QString &languageCode);

// Store a result under the file's key and announce the file's new mark. A
// failed write is logged and otherwise ignored: the text stays on screen.
void storeSummary(Records &records, status::FileActivity &activity, const QString &path, const QString &summary,
                  const QString &languageCode);
void storeTranslation(Records &records, status::FileActivity &activity, const QString &path,
                      const QString &translation, const QString &languageCode);

} // namespace AiResults
} // namespace quenlith::runs
