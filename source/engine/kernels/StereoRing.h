#pragma once

#include "../VisualizerState.h"
#include "PeakBinBatch.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// The two-channel recording ring most kernels keep: sized in seconds of
// audio, recorded one frame at a time and shown in the visualiser's bins.

// Sizes the ring to `seconds` of audio, silent, with recording from the start.
inline void prepareStereoRing (juce::AudioBuffer<float>& ring, int32_t& ringLength, int32_t& writeIndex,
                               VisualizerState& visualizer, double seconds, double sampleRate)
{
    ringLength = (int32_t) (sampleRate * seconds);
    ring.setSize (2, juce::jmax (0, ringLength));
    ring.clear();
    writeIndex = 0;
    visualizer.resetBins (ringLength);
}

// Silences the ring and its display without resizing; safe on the audio thread.
inline void clearStereoRing (juce::AudioBuffer<float>& ring, int32_t& writeIndex, VisualizerState& visualizer) noexcept
{
    ring.clear();
    writeIndex = 0;
    visualizer.clearBins();
}

// Stores one frame at writeIndex, shows its mid value and moves round the ring.
inline void recordStereoFrame (float* ringL, float* ringR, int32_t& writeIndex, int32_t ringLength, float left,
                               float right, VisualizerState& visualizer) noexcept
{
    ringL[writeIndex] = left;
    ringR[writeIndex] = right;
    visualizer.updatePeakBin (writeIndex, (left + right) * 0.5f);
    if (++writeIndex >= ringLength)
        writeIndex = 0;
}

// As above, with the display value queued as entry `entry` of a batch.
inline void recordStereoFrame (float* ringL, float* ringR, int32_t& writeIndex, int32_t ringLength, float left,
                               float right, PeakBinBatch& peaks, int entry) noexcept
{
    ringL[writeIndex] = left;
    ringR[writeIndex] = right;
    peaks.add (entry, writeIndex, (left + right) * 0.5f);
    if (++writeIndex >= ringLength)
        writeIndex = 0;
}

// Where recording stands, as a fraction of the ring.
inline void showWritePosition (VisualizerState& visualizer, int32_t writeIndex, int32_t ringLength) noexcept
{
    visualizer.writePosition.store ((float) writeIndex / (float) ringLength, std::memory_order_relaxed);
}
