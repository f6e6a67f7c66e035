#pragma once

#include "../VisualizerState.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Placeholder record: the BARCODE kernel is not built yet, so the slot leaves
// the block as it is.
struct BarcodeState
{
    VisualizerState visualizer;
    double sampleRate = 44100.0;
};

inline void prepareBarcode (BarcodeState& state, double sampleRate, int /*maximumBlockSize*/)
{
    state.sampleRate = sampleRate;
    state.visualizer.resetBins (1);
}

inline void resetBarcode (BarcodeState& state) { state.visualizer.clearBins(); }

inline void processBarcode (BarcodeState&, juce::AudioBuffer<float>&) {}
