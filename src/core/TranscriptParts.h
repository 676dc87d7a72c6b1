#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace quenlith {

// A run of consecutive transcript text that goes to the model on its own.
struct TranscriptPart {
    QString text;
    // What stood between the previous part and this one in the transcript: a
    // line break, a paragraph break, or the blank after a sentence when a long
    // line was cut; empty for the first part. Joining the parts with their
    // separators gives the body back.
    QString separator;
    QString startMarker; // "[HH:MM:SS]" in effect where the part begins; empty without markers
    QString endMarker;   // the part's last marker, else its start marker
};

// Cutting a transcript that is too long for one model request into parts that
// each fit, without losing or reordering any of its text.
namespace TranscriptParts {

// The token cost of a piece of text. It must not grow when pieces are joined
// (a joined text costs at most the sum of its pieces), so that a part built
// from pieces that fit fits as a whole.
using Cost = std::function<int(const QString &)>;

// The transcript without the header lines before its body ("File Name:",
// "Timestamp:" and the blank lines around them). Only leading lines are
// looked at, so no body line is ever taken for a header.
QString withoutHeader(const QString &transcript);

// Consecutive parts of `body`, each costing at most `capacity`, of about equal
// size. A line is never split unless it alone costs more than a part: then it
// is cut after sentence ends, a sentence that is still too long at blanks.
// Blank lines at the start and end of `body` are dropped.
QList<TranscriptPart> split(const QString &body, int capacity, const Cost &cost);

} // namespace TranscriptParts
} // namespace quenlith
