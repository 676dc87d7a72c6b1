#pragma once

#include "core/SubRip.h"

#include <QSet>
#include <QString>

namespace quenlith {

// One export (all the kinds chosen in one go): how its subtitles are cut,
// and what it has written so far, so that no kind replaces a file another
// kind of the same export wrote.
// Subtitles as SubRip (.srt) or as WebVTT (.vtt, which browsers play).
enum class SubtitleFormat { subRip, webVtt };

struct ExportSession {
    SubRip::CueLayout cueLayout = SubRip::CueLayout::readable;
    SubtitleFormat subtitleFormat = SubtitleFormat::subRip;
    QSet<QString> writtenFiles; // full paths
};

} // namespace quenlith
