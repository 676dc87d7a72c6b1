#pragma once

#include <QMetaType>
#include <QString>
#include <optional>

namespace quenlith {

// Where a library search was found in one transcript, as the file's card
// shows it and as opening the file looks for it.
struct TranscriptExcerpt {
    // What to look for in the transcript: the query as typed when the text
    // holds it so, else the longest of its words that the text holds.
    QString needle;
    // A short piece of the row with the first match of the needle, with "…"
    // where it was cut, and where the match lies in it.
    QString text;
    qsizetype matchStart = 0;
    qsizetype matchLength = 0;
    // The row's time; none for text before the first time marker.
    std::optional<double> seconds;

    // None when no word of the query is in the transcript's body.
    static std::optional<TranscriptExcerpt> find(const QString &transcript, const QString &query);
};

} // namespace quenlith

Q_DECLARE_METATYPE(quenlith::TranscriptExcerpt)
