#pragma once

#include "../VisualizerState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// Stereo looper: an 8 second ring whose read head runs at a signed speed while
// its read position is folded into a loop; speed, start and length glide
// through a one-pole smoother.
struct CranesState
{
    VisualizerState visualizer;
    double sampleRate = 44100.0;

    juce::AudioBuffer<float> ring;
    int32_t ringLength = 0;
    int32_t writeIndex = 0;

    // The head runs through the whole ring; only the read position is folded.
    double readHead = 0.0;
    double smoothedSpeed = 1.0;
    double smoothedStart = 0.0;
    double smoothedLength = 0.5;

    bool on = true;
    bool frozen = false;
    float blend = 0.5f;
    float loopStart = 0.0f;  // fraction of the ring
    float loopLength = 0.5f; // fraction of the ring, 0.05 to 1
    float speed = 1.0f;      // negative plays backwards
    float smooth = 0.5f;     // 0 gives 5 ms, 1 gives 1005 ms
    float width = 1.0f;
};

void prepareCranes (CranesState& state, double sampleRate, int maximumBlockSize);
void resetCranes (CranesState& state) noexcept;
void processCranes (CranesState& state, juce::AudioBuffer<float>& buffer) noexcept;
