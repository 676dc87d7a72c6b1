#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

namespace quenlith::RepetitionGuard {

// Over long silent stretches a speech model can say one line again and again
// for minutes. A segment whose text is the same as the two before it marks
// such a loop: the loop keeps its first copy and loses the rest. Two equal
// segments in a row are left alone; people do say "Yes. Yes.".
struct Loop {
    QJsonObject kept; // the first copy
    int repeats = 0;  // the copies dropped after it
};
struct Outcome {
    QJsonArray segments;
    QList<Loop> loops;
};
Outcome dropLoops(const QJsonArray &segments);

// The engine's result without the repeats of its loops, its text rebuilt from
// the segments that remain; a log line for each loop says how many repeats
// went. A result without loops comes back unchanged.
QJsonObject withoutLoops(const QJsonObject &result);

} // namespace quenlith::RepetitionGuard
