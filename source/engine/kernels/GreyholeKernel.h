#pragma once

#include "../VisualizerState.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Placeholder record: the GREYHOLE kernel is not built yet, so the slot leaves
// the block as it is.
struct GreyholeState
{
    VisualizerState visualizer;
    double sampleRate = 44100.0;
};

inline void prepareGreyhole (GreyholeState& state, double sampleRate, int /*maximumBlockSize*/)
{
    state.sampleRate = sampleRate;
    state.visualizer.resetBins (1);
}

inline void resetGreyhole (GreyholeState& state) { state.visualizer.clearBins(); }

inline void processGreyhole (GreyholeState&, juce::AudioBuffer<float>&) {}
