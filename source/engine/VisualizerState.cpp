/*
 * Feeds a block's RMS level, times 1.5 and held to 0 to 1, into activity as a 0.7/0.3 running
 * average.
 */
#include "VisualizerState.h"

#include <cmath>

void VisualizerState::updateActivity (float sumOfSquares, int count) noexcept
{
    if (count <= 0)
        return;

    auto level = 1.5f * std::sqrt (sumOfSquares / (float) count);
    level = level < 0.0f ? 0.0f : (level > 1.0f ? 1.0f : level);
    activity.store (0.7f * activity.load (std::memory_order_relaxed) + 0.3f * level, std::memory_order_relaxed);
}
