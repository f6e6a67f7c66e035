#pragma once

#include "../VisualizerState.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Placeholder record: the SLICER kernel is not built yet, so the slot leaves
// the block as it is.
struct SlicerState
{
    VisualizerState visualizer;
    double sampleRate = 44100.0;
};

inline void prepareSlicer (SlicerState& state, double sampleRate, int /*maximumBlockSize*/)
{
    state.sampleRate = sampleRate;
    state.visualizer.resetBins (1);
}

inline void resetSlicer (SlicerState& state) { state.visualizer.clearBins(); }

inline void processSlicer (SlicerState&, juce::AudioBuffer<float>&) {}
