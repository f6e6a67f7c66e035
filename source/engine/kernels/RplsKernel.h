#pragma once

#include "../VisualizerState.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Placeholder record: the RPLS kernel is not built yet, so the slot leaves
// the block as it is.
struct RplsState
{
    VisualizerState visualizer;
    double sampleRate = 44100.0;
};

inline void prepareRpls (RplsState& state, double sampleRate, int /*maximumBlockSize*/)
{
    state.sampleRate = sampleRate;
    state.visualizer.resetBins (1);
}

inline void resetRpls (RplsState& state) { state.visualizer.clearBins(); }

inline void processRpls (RplsState&, juce::AudioBuffer<float>&) {}
