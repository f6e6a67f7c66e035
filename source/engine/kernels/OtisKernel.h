#pragma once

#include "../VisualizerState.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Placeholder record: the OTIS kernel is not built yet, so the slot leaves
// the block as it is.
struct OtisState
{
    VisualizerState visualizer;
    double sampleRate = 44100.0;
};

inline void prepareOtis (OtisState& state, double sampleRate, int /*maximumBlockSize*/)
{
    state.sampleRate = sampleRate;
    state.visualizer.resetBins (1);
}

inline void resetOtis (OtisState& state) { state.visualizer.clearBins(); }

inline void processOtis (OtisState&, juce::AudioBuffer<float>&) {}
