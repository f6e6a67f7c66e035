#pragma once

#include "../VisualizerState.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Placeholder record: the REELS kernel is not built yet, so the slot leaves
// the block as it is.
struct ReelsState
{
    VisualizerState visualizer;
    double sampleRate = 44100.0;
};

inline void prepareReels (ReelsState& state, double sampleRate, int /*maximumBlockSize*/)
{
    state.sampleRate = sampleRate;
    state.visualizer.resetBins (1);
}

inline void resetReels (ReelsState& state) { state.visualizer.clearBins(); }

inline void processReels (ReelsState&, juce::AudioBuffer<float>&) {}
