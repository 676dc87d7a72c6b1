#include "ChunkPlan.h"

#include <algorithm>
#include <cmath>

namespace quenlith {

ChunkPlan ChunkPlan::forDuration(double seconds)
{
    return {seconds, int(std::ceil(seconds / kChunkSeconds))};
}

double ChunkPlan::start(int index) const
{
    return std::clamp(index * kChunkSeconds, 0.0, duration);
}

double ChunkPlan::end(int index) const
{
    return std::clamp(index * kChunkSeconds + kChunkSeconds, 0.0, duration);
}

std::optional<int> parseChunkIndex(const std::optional<QString> &value)
{
    if (!value || value->isEmpty())
        return std::nullopt;
    bool ok = false;
    const int index = value->toInt(&ok);
    return ok ? std::optional<int>(index) : std::nullopt;
}

int ChunkPlan::startChunk(std::optional<int> lastCompleted) const
{
    return lastCompleted && *lastCompleted >= 0 && *lastCompleted < total ? *lastCompleted + 1 : 0;
}

} // namespace quenlith
