#include "SpeechMap.h"

#include <QRegularExpression>

#include <optional>

#include <algorithm>

namespace quenlith {

SpeechMap SpeechMap::whole(double duration)
{
    SpeechMap map;
    map._duration = std::max(0.0, duration);
    if (map._duration > 0)
        map._speech << Stretch{0, map._duration};
    return map;
}

SpeechMap SpeechMap::fromSilences(QList<Stretch> silences, double duration)
{
    SpeechMap map;
    map._duration = std::max(0.0, duration);
    for (Stretch &silence : silences) {
        silence.start = std::clamp(silence.start, 0.0, map._duration);
        silence.end = std::clamp(silence.end, 0.0, map._duration);
    }
    std::sort(silences.begin(), silences.end(), [](const Stretch &a, const Stretch &b) { return a.start < b.start; });
    // Overlapping reports merge into one silence.
    QList<Stretch> merged;
    for (const Stretch &silence : silences) {
        if (!merged.isEmpty() && silence.start <= merged.last().end)
            merged.last().end = std::max(merged.last().end, silence.end);
        else
            merged << silence;
    }
    double at = 0;
    for (const Stretch &silence : merged) {
        if (silence.length() < kShortestSkipped)
            continue;
        // The pads stay with the speech; a silence at either end of the
        // recording has speech on one side only.
        // FFmpeg prints its times rounded: within a few milliseconds of an end
        // of the recording is that end.
        const double cutStart = silence.start <= kEdge ? 0 : silence.start + kPad;
        const double cutEnd = silence.end >= map._duration - kEdge ? map._duration : silence.end - kPad;
        if (cutEnd - cutStart <= 0)
            continue;
        if (cutStart > at)
            map._speech << Stretch{at, cutStart};
        at = cutEnd;
    }
    if (at < map._duration)
        map._speech << Stretch{at, map._duration};
    return map;
}

QList<SpeechMap::Stretch> SpeechMap::parseSilenceDetect(const QString &log, double duration)
{
    static const QRegularExpression mark(QStringLiteral("silence_(start|end): *(-?[0-9.]+(?:[eE][-+]?[0-9]+)?)"));
    QList<Stretch> silences;
    std::optional<double> open;
    for (auto it = mark.globalMatch(log); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        bool number = false;
        const double at = match.captured(2).toDouble(&number);
        if (!number)
            continue;
        if (match.captured(1) == QLatin1String("start")) {
            open = std::max(0.0, at);
        } else if (open) {
            silences << Stretch{*open, at};
            open.reset();
        }
    }
    if (open)
        silences << Stretch{*open, duration};
    return silences;
}

double SpeechMap::keptSeconds() const
{
    double kept = 0;
    for (const Stretch &stretch : _speech)
        kept += stretch.length();
    return kept;
}

int SpeechMap::skippedStretches() const
{
    if (_speech.isEmpty())
        return _duration > 0 ? 1 : 0;
    int gaps = int(_speech.size()) - 1;
    if (_speech.first().start > 1e-6)
        ++gaps;
    if (_speech.last().end < _duration - 1e-6)
        ++gaps;
    return gaps;
}

double SpeechMap::toOriginal(double condensed, bool asEnd) const
{
    if (_speech.isEmpty())
        return 0;
    double before = 0; // condensed seconds of the stretches before this one
    for (qsizetype i = 0; i < _speech.size(); ++i) {
        const Stretch &stretch = _speech[i];
        const double inside = condensed - before;
        const bool last = i == _speech.size() - 1;
        if (inside < stretch.length() || (asEnd && inside <= stretch.length() + 1e-9) || last)
            return std::min(stretch.start + std::max(0.0, inside), last ? _duration : stretch.end);
        before += stretch.length();
    }
    return _duration;
}

} // namespace quenlith
