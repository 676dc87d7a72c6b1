#pragma once

#include <QString>

namespace quenlith {

class StoreRegistry;

namespace library {

// The marks of a media file read from the stores: plain key lookups, no value
// is read. A store that is not open gives no marks (the window already said
// why it is closed).
namespace StatusMarks {

// The transcriptions store holds a record under the file key.
bool _isFileTranscribed(const StoreRegistry &stores, const QString &fileKey);
// The summaries store holds a non-empty text under <key>_summary.
bool _isFileSummarized(const StoreRegistry &stores, const QString &fileKey);
// The translations store holds a non-empty text under <key>_translation_<language>.
bool _isFileTranslated(const StoreRegistry &stores, const QString &fileKey, const QString &language);

} // namespace StatusMarks
} // namespace library
} // namespace quenlith
