#pragma once

#include <atomic>
#include <cstdint>

// Display record at the head of every algorithm state. The audio thread writes
// it while processing; the editor's timer reads the display fields at any
// moment, so each of them is a relaxed atomic of its own. No consistency
// between fields is promised or needed.
struct VisualizerState
{
    static constexpr int numBins = 192;
    static constexpr int numMarkers = 8;

    VisualizerState() noexcept
    {
        for (auto& bin : peakBins)
            bin.store (0.0f, std::memory_order_relaxed);
        for (auto& marker : markers)
            marker.store (-1.0f, std::memory_order_relaxed);
    }

    VisualizerState (const VisualizerState&) = delete;
    VisualizerState& operator= (const VisualizerState&) = delete;

    std::atomic<float> peakBins[numBins];
    std::atomic<float> writePosition{-1.0f};
    std::atomic<float> markers[numMarkers];
    std::atomic<float> regionStart{-1.0f};
    std::atomic<float> regionLength{0.0f};
    std::atomic<int32_t> numSlices{0};
    std::atomic<int32_t> currentSlice{-1};
    std::atomic<float> activity{0.0f};

    // Audio-thread bookkeeping, never read by the editor.
    int32_t binLength = 1;
    float binPeak = 0.0f;
    int32_t currentBin = 0;

    void resetBins (int length) noexcept
    {
        binLength = length > 0 ? length : 1;
        binPeak = 0.0f;
        currentBin = 0;
        for (auto& bin : peakBins)
            bin.store (0.0f, std::memory_order_relaxed);
        for (auto& marker : markers)
            marker.store (-1.0f, std::memory_order_relaxed);
        activity.store (0.0f, std::memory_order_relaxed);
    }

    // Clears the bins only; what the editor shows of heads and regions stays
    // until the next processed block.
    void clearBins() noexcept
    {
        for (auto& bin : peakBins)
            bin.store (0.0f, std::memory_order_relaxed);
        binPeak = 0.0f;
    }

    void updatePeakBin (int position, float sample) noexcept
    {
        auto bin = (int64_t) position * numBins / (int64_t) binLength;
        bin = bin >= numBins ? numBins - 1 : (bin < 0 ? 0 : bin);

        if ((int32_t) bin != currentBin)
        {
            peakBins[currentBin].store (binPeak, std::memory_order_relaxed);
            binPeak = 0.0f;
            currentBin = (int32_t) bin;
        }

        const auto magnitude = sample < 0.0f ? -sample : sample;
        if (magnitude > binPeak)
            binPeak = magnitude;
    }

    void updateActivity (float sumOfSquares, int count) noexcept;

    void setMarker (int index, float value) noexcept { markers[index].store (value, std::memory_order_relaxed); }
    void clearMarkers() noexcept
    {
        for (auto& marker : markers)
            marker.store (-1.0f, std::memory_order_relaxed);
    }
};
