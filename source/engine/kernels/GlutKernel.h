#pragma once

#include "../VisualizerState.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Placeholder record: the GLUT kernel is not built yet, so the slot leaves
// the block as it is.
struct GlutState
{
    VisualizerState visualizer;
    double sampleRate = 44100.0;
};

inline void prepareGlut (GlutState& state, double sampleRate, int /*maximumBlockSize*/)
{
    state.sampleRate = sampleRate;
    state.visualizer.resetBins (1);
}

inline void resetGlut (GlutState& state) { state.visualizer.clearBins(); }

inline void processGlut (GlutState&, juce::AudioBuffer<float>&) {}
