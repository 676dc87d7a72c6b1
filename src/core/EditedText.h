#pragma once

#include <QString>

namespace quenlith {

// Putting an edit made in a text document back into the text it was loaded
// from. A text document shows a text with some characters changed: every line
// break ("\n", "\r\n", "\r", U+2029) becomes a paragraph break, and reading it
// back as plain text also turns non-breaking spaces into spaces and U+2028
// into line breaks. Saving that would change text the person never touched, so
// only the stretch they changed is taken from the document.
namespace EditedText {

// `original`: the text that was loaded into the document. `loadedRaw`: the
// document's raw text right after loading (QTextDocument::toRawText, where a
// paragraph break is U+2029); `editedRaw`: its raw text now. Returns
// `original` with the changed stretch replaced by what the document holds
// there, its paragraph breaks written as "\n". When `loadedRaw` is not
// `original` as a document shows it, the edited text is returned whole.
QString apply(const QString &original, const QString &loadedRaw, const QString &editedRaw);

} // namespace EditedText
} // namespace quenlith
