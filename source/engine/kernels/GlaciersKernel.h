#pragma once

#include "../VisualizerState.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Placeholder record: the GLACIERS kernel is not built yet, so the slot leaves
// the block as it is.
struct GlaciersState
{
    VisualizerState visualizer;
    double sampleRate = 44100.0;
};

inline void prepareGlaciers (GlaciersState& state, double sampleRate, int /*maximumBlockSize*/)
{
    state.sampleRate = sampleRate;
    state.visualizer.resetBins (1);
}

inline void resetGlaciers (GlaciersState& state) { state.visualizer.clearBins(); }

inline void processGlaciers (GlaciersState&, juce::AudioBuffer<float>&) {}
