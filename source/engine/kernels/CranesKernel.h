#pragma once

#include "../VisualizerState.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Placeholder record: the CRANES kernel is not built yet, so the slot leaves
// the block as it is.
struct CranesState
{
    VisualizerState visualizer;
    double sampleRate = 44100.0;
};

inline void prepareCranes (CranesState& state, double sampleRate, int /*maximumBlockSize*/)
{
    state.sampleRate = sampleRate;
    state.visualizer.resetBins (1);
}

inline void resetCranes (CranesState& state) { state.visualizer.clearBins(); }

inline void processCranes (CranesState&, juce::AudioBuffer<float>&) {}
