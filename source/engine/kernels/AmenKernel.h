#pragma once

#include "../VisualizerState.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Placeholder record: the AMEN kernel is not built yet, so the slot leaves
// the block as it is.
struct AmenState
{
    VisualizerState visualizer;
    double sampleRate = 44100.0;
};

inline void prepareAmen (AmenState& state, double sampleRate, int /*maximumBlockSize*/)
{
    state.sampleRate = sampleRate;
    state.visualizer.resetBins (1);
}

inline void resetAmen (AmenState& state) { state.visualizer.clearBins(); }

inline void processAmen (AmenState&, juce::AudioBuffer<float>&) {}
