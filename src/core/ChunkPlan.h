#pragma once

#include <QString>
#include <optional>

namespace quenlith {

// How a long recording is cut: consecutive 1200-second chunks, the last one
// ending at the recording's end.
struct ChunkPlan {
    static constexpr double kChunkSeconds = 1200.0;
    // Recordings longer than this are transcribed in chunks.
    static constexpr double kChunkedAboveSeconds = 2700.0;
    // The fixed waits around the engine for each chunk after the first.
    static constexpr double kPauseSecondsPerChunk = 5.0;

    double duration = 0.0;
    int total = 0;

    static ChunkPlan forDuration(double seconds);
    double start(int index) const;
    double end(int index) const;

    // The first chunk to work on, given the resume point (the index of the
    // last completed chunk): the one after it when it is from 0 to total - 1,
    // else 0.
    int startChunk(std::optional<int> lastCompleted) const;
};

// A stored decimal index read strictly as a whole number.
std::optional<int> parseChunkIndex(const std::optional<QString> &value);

} // namespace quenlith
