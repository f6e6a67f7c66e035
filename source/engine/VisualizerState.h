#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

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
    // The write positions that fall into currentBin, [binFirst, binEnd), so
    // that a sample staying in its bin needs no division. Empty until the
    // first sample after resetBins works them out.
    int32_t binFirst = 0;
    int32_t binEnd = 0;

    void resetBins (int length) noexcept
    {
        binLength = length > 0 ? length : 1;
        binPeak = 0.0f;
        currentBin = 0;
        binFirst = 0;
        binEnd = 0;
        for (auto& bin : peakBins)
            bin.store (0.0f, std::memory_order_relaxed);
        for (auto& marker : markers)
            marker.store (-1.0f, std::memory_order_relaxed);
        activity.store (0.0f, std::memory_order_relaxed);
    }

    // Clears the bins only; what the editor shows of heads and regions stays
    // until the next processed block. An activity that is no longer a number
    // would never recover through its smoothing, so that one restarts at 0.
    void clearBins() noexcept
    {
        for (auto& bin : peakBins)
            bin.store (0.0f, std::memory_order_relaxed);
        binPeak = 0.0f;
        if (!std::isfinite (activity.load (std::memory_order_relaxed)))
            activity.store (0.0f, std::memory_order_relaxed);
    }

    // After a block that overflowed: a bin that went infinite would draw off
    // the display, and an activity that is not a number never smooths back.
    // The heads and markers come from positions, not from the audio.
    void replaceNonFiniteWithZero() noexcept
    {
        for (auto& bin : peakBins)
            if (!std::isfinite (bin.load (std::memory_order_relaxed)))
                bin.store (0.0f, std::memory_order_relaxed);
        if (!std::isfinite (binPeak))
            binPeak = 0.0f;
        if (!std::isfinite (activity.load (std::memory_order_relaxed)))
            activity.store (0.0f, std::memory_order_relaxed);
    }

    void updatePeakBin (int position, float sample) noexcept
    {
        if (position < binFirst || position >= binEnd)
            moveToBinOf (position);

        // Written without a branch: on noise the comparison is a coin toss.
        const auto magnitude = sample < 0.0f ? -sample : sample;
        binPeak = binPeak < magnitude ? magnitude : binPeak;
    }

    // The bin of a position is (position x 192) / binLength, truncated, held
    // to 0..191; a change of bin shows the finished bin's peak.
    void moveToBinOf (int position) noexcept
    {
        auto bin = (int64_t) position * numBins / (int64_t) binLength;
        bin = bin >= numBins ? numBins - 1 : (bin < 0 ? 0 : bin);

        if ((int32_t) bin != currentBin)
        {
            peakBins[currentBin].store (binPeak, std::memory_order_relaxed);
            binPeak = 0.0f;
            currentBin = (int32_t) bin;
        }

        // Bin b holds b x len <= p x 192 < (b + 1) x len; the first bin also
        // takes every negative position and the last everything past the end.
        const auto firstOf = [this] (int64_t b) { return (int32_t) ((b * binLength + numBins - 1) / numBins); };
        binFirst = bin == 0 ? std::numeric_limits<int32_t>::min() : firstOf (bin);
        binEnd = bin == numBins - 1 ? std::numeric_limits<int32_t>::max() : firstOf (bin + 1);
    }

    void updateActivity (float sumOfSquares, int count) noexcept;

    void setMarker (int index, float value) noexcept { markers[index].store (value, std::memory_order_relaxed); }
    void clearMarkers() noexcept
    {
        for (auto& marker : markers)
            marker.store (-1.0f, std::memory_order_relaxed);
    }
};
