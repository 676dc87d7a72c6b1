#pragma once

#include <QString>

namespace quenlith {

// True when the file is a WAV of 16 kHz, one channel, signed 16-bit PCM: the
// only audio the speech engine reads.
bool isEngineReadyWav(const QString &path);

} // namespace quenlith
