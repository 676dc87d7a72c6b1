#pragma once

#include "Segment.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace quenlith {

// One row of a transcript as the review pane shows it.
struct TranscriptLine {
    QString content;    // the text after the marker, trimmed; unmarked lines after it joined by "\n"
    double time = 0;    // start time in seconds
    bool timed = true;  // false for the lines before the first marker, which have no time of their own
    std::optional<int> speaker; // who speaks it, in a labelled transcript
    QString speakerName;        // that speaker's name as shown
    QList<WordTime> words;      // when each of its words was said, when the engine said
};

// Reading a stored transcript for display: its header, its time markers and
// its rows.
namespace TranscriptView {

// The body without the "File Name:" / "Timestamp:" header (and the blank line
// after it); the whole text when no line starts a body.
QString body(const QString &text);

// The body, and without its time markers when `showTimestamps` is off (blank
// line runs then collapse to one blank line).
QString shownBody(const QString &text, bool showTimestamps);

// "[HH:MM:SS]" or "[HH:MM:SS.mmm]" (the first one in the text) in seconds.
std::optional<double> markerSeconds(const QString &marker);

// The rows of a processed text: each line that opens with a "[HH:MM:SS]"
// marker starts a row. No line is left out: a line without such a marker is
// joined to the row before it, and lines before the first marker make one
// untimed row. Empty when no line has a marker.
QList<TranscriptLine> rowsOf(const QString &processedText);

// Where the body (what body() returns) lies in `text`: its start and
// length. The body is always a piece of the text as it is.
std::pair<qsizetype, qsizetype> bodyRange(const QString &text);

// The row that is spoken at `seconds` (whole seconds compared): the last timed
// row that starts at or before it. None before the first timed row.
std::optional<int> rowAt(const QList<TranscriptLine> &rows, double seconds);

// "MM:SS" of whole seconds, minutes not split into hours ("75:03").
QString minutesAndSeconds(qint64 seconds);

// Where the "[HH:MM:SS]" markers of a text are: (start, end) of each, in order.
QList<std::pair<qsizetype, qsizetype>> markerSpans(const QString &text);

// The date written in a transcript's "Timestamp:" line, as text.
std::optional<QString> timestampText(const QString &text);
// That date as a local date-time ("2025-03-07 09:05[:ss]").
std::optional<QDateTime> parseTranscriptionDate(const QString &text);
// "Today", "Yesterday", "<n> days ago", else "Mar 7, 2025".
QString relativeDate(const QDateTime &date, const QDateTime &now);

} // namespace TranscriptView
} // namespace quenlith
