#pragma once

#include <QList>
#include <QString>

namespace quenlith {

// Where the speech of a recording is, once its long silences are taken out:
// the stretches of the original kept (each with a short pad of its silence on
// both sides), in order, and the way back from a time in the audio made of
// them alone ("condensed") to the same moment of the original.
class SpeechMap {
public:
    struct Stretch {
        double start = 0; // seconds in the original
        double end = 0;
        double length() const { return end - start; }
    };

    // Silences shorter than this are kept; longer ones are cut down to the pads.
    static constexpr double kShortestSkipped = 2.0;
    // What is kept of a skipped silence next to speech, on each side.
    static constexpr double kPad = 0.4;
    // A silence this close to either end of the recording reaches that end.
    static constexpr double kEdge = 0.01;

    // The whole recording of `duration` seconds as speech: nothing skipped.
    static SpeechMap whole(double duration);
    // From the silences found in a recording of `duration` seconds (in any
    // order, possibly overlapping; those under kShortestSkipped are ignored).
    static SpeechMap fromSilences(QList<Stretch> silences, double duration);
    // The silences FFmpeg's silencedetect filter reported in its log
    // ("silence_start: 1.5", "silence_end: 4.2 | silence_duration: 2.7"); a
    // silence still open at the end runs to `duration`.
    static QList<Stretch> parseSilenceDetect(const QString &log, double duration);

    const QList<Stretch> &speech() const { return _speech; }
    double duration() const { return _duration; }
    double keptSeconds() const;
    double skippedSeconds() const { return _duration - keptSeconds(); }
    // How many stretches of silence were taken out.
    int skippedStretches() const;
    bool skipsAnything() const { return skippedSeconds() > 1e-6; }
    bool hasSpeech() const { return !_speech.isEmpty(); }

    // The moment of the original that `condensed` seconds into the speech
    // audio stand for. A time on the join of two stretches is the start of the
    // later one, or with `asEnd` the end of the earlier one (so a segment
    // never runs over a skipped silence).
    double toOriginal(double condensed, bool asEnd = false) const;

private:
    QList<Stretch> _speech;
    double _duration = 0;
};

} // namespace quenlith
