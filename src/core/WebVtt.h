#pragma once

#include <QString>

namespace quenlith::WebVtt {

// The same cues as a SubRip document, as WebVTT for browsers: the "WEBVTT"
// signature, then each cue with its number as identifier and its times with
// a full stop before the milliseconds. Empty for an empty document.
QString fromSubRip(const QString &subRip);

} // namespace quenlith::WebVtt
