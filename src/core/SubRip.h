#pragma once

#include "Segment.h"
#include "SpeakerNames.h"

#include <QList>
#include <QString>
#include <optional>

namespace quenlith::SubRip {

// How cues are laid out: cut into readable cues (see CueSplitter), or one cue
// per recognised segment or time marker, as long as it is.
enum class CueLayout { readable, onePerLine };

// "HH:MM:SS,mmm", hours padded to at least two digits.
QString formatTime(double seconds);

// A cue's text as written: SubRip has no escapes, and readers take a line
// with an arrow for the timing of a new cue, so an arrow in the words is
// broken by an invisible word joiner ("-->" becomes kBrokenArrow). Other
// text is written as it is.
inline const QString kBrokenArrow = QStringLiteral("--\u2060>");
QString cueText(const QString &text);

// A cue: its time in seconds, its text, and who speaks it (empty: nobody named).
struct Cue {
    double start;
    double end;
    QString text;
    QString voice;
    QList<double> wordStarts; // when each word of `text` starts, when the engine said
};

// Cues from typed segments, in their order; a segment without text makes
// none. `recordingLength` (seconds), when known, bounds every cue: none ends
// after it. With `names`, each cue's voice is its speaker's name (a readable
// cue never holds the words of two speakers).
QList<Cue> cuesOf(const Segments &segments, CueLayout layout = CueLayout::readable,
                  std::optional<double> recordingLength = std::nullopt, const SpeakerNames *names = nullptr);
// The SubRip document of `cues`, numbered from 1; where the voice changes,
// the speaker's name goes before the words ("Dr. Ivanova: Good morning").
QString document(const QList<Cue> &cues);
// document(cuesOf(...)).
QString fromSegments(const Segments &segments, CueLayout layout = CueLayout::readable,
                     std::optional<double> recordingLength = std::nullopt, const SpeakerNames *names = nullptr);

// The lines of a transcript text by their "[HH:MM:SS]" markers, their text
// with its white space shrunk; each lasts until the next marker, the last one
// 3 seconds. Lines without text are left out.
struct MarkedLine {
    double start;
    double end;
    QString text;
};
QList<MarkedLine> markedLines(const QString &text);

// Cues from the "[HH:MM:SS]" markers of a transcript text (markedLines).
QString fromText(const QString &text, CueLayout layout = CueLayout::readable,
                 std::optional<double> recordingLength = std::nullopt);

// The transcript without its header lines and markers, blank-line runs shrunk.
QString cleanText(const QString &stored);

// The transcript from its first marked line on (the header dropped).
QString withoutHeader(const QString &stored);

} // namespace quenlith::SubRip
