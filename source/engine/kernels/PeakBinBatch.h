#pragma once

#include "../VisualizerState.h"

// The written positions and display values of up to `capacity` samples,
// handed to the visualiser's bins after those samples are processed. Keeping
// the bin bookkeeping out of the sample loop leaves the loop's registers to
// the audio; the bins end exactly as if updatePeakBin had been called for
// every sample in turn.
struct PeakBinBatch
{
    static constexpr int capacity = 256;

    void add (int index, int position, float sample) noexcept
    {
        positions[index] = position;
        samples[index] = sample;
    }

    // Feeds entries 0 to count - 1 in order.
    void feed (VisualizerState& visualizer, int count) const noexcept;

    int positions[capacity];
    float samples[capacity];
};

// Runs `block (peaks, start, end)` over the samples in runs of at most one
// batch, then hands each run's entries to the bins if it was recording.
template <typename Block>
inline void forEachPeakBatch (int numSamples, bool recording, VisualizerState& visualizer, Block&& block) noexcept
{
    PeakBinBatch peaks;
    for (int start = 0; start < numSamples; start += PeakBinBatch::capacity)
    {
        const auto end = numSamples < start + PeakBinBatch::capacity ? numSamples : start + PeakBinBatch::capacity;
        block (peaks, start, end);
        if (recording)
            peaks.feed (visualizer, end - start);
    }
}
