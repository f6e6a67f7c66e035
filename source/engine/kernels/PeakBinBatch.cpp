#include "PeakBinBatch.h"

#include <cstdint>
#include <limits>

void PeakBinBatch::feed (VisualizerState& visualizer, int count) const noexcept
{
    // Bin b holds the positions p with b x len <= p x numBins < (b + 1) x len;
    // the first bin also takes negative positions and the last everything past
    // the buffer. Only a position outside the current bin needs the record.
    constexpr auto bins = (int64_t) VisualizerState::numBins;
    const auto ceilDiv = [] (int64_t a) { return (int) ((a + bins - 1) / bins); };
    int lo = 0;
    int hi = 0;
    const auto updateRange = [&]
    {
        const auto bin = (int64_t) visualizer.currentBin;
        const auto len = (int64_t) visualizer.binLength;
        lo = bin <= 0 ? std::numeric_limits<int>::min() : ceilDiv (bin * len);
        hi = bin >= bins - 1 ? std::numeric_limits<int>::max() : ceilDiv ((bin + 1) * len);
    };

    updateRange();
    auto peak = visualizer.binPeak;

    for (int i = 0; i < count; ++i)
    {
        const auto position = positions[i];
        const auto sample = samples[i];

        if (position >= lo && position < hi)
        {
            const auto magnitude = sample < 0.0f ? -sample : sample;
            peak = magnitude > peak ? magnitude : peak;
        }
        else
        {
            visualizer.binPeak = peak;
            visualizer.updatePeakBin (position, sample);
            peak = visualizer.binPeak;
            updateRange();
        }
    }

    visualizer.binPeak = peak;
}
