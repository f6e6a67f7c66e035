#pragma once

#include "../VisualizerState.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Placeholder record: the POOLS kernel is not built yet, so the slot leaves
// the block as it is.
struct PoolsState
{
    VisualizerState visualizer;
    double sampleRate = 44100.0;
};

inline void preparePools (PoolsState& state, double sampleRate, int /*maximumBlockSize*/)
{
    state.sampleRate = sampleRate;
    state.visualizer.resetBins (1);
}

inline void resetPools (PoolsState& state) { state.visualizer.clearBins(); }

inline void processPools (PoolsState&, juce::AudioBuffer<float>&) {}
