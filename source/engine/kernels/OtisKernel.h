#pragma once

#include "../VisualizerState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// OTIS, the feedback looper: a loop at the start of a six-second ring, played
// by a signed-speed head and written back with feedback plus the new input.
struct OtisState
{
    VisualizerState visualizer;
    double sampleRate = 44100.0;

    juce::AudioBuffer<float> ring;
    int32_t ringLength = 0;
    // Never wrapped: folded into the loop at every use, so a loop length change
    // moves the head to where the longer history says it is.
    double readHead = 0.0;
    int32_t writeIndex = 0;

    bool on = true;
    bool frozen = false;
    float blend = 0.5f;
    float loopLength = 0.5f;
    float speed = 1.0f;
    float feedback = 0.85f;
    float drive = 0.2f;
    float width = 1.0f;
};

void prepareOtis (OtisState& state, double sampleRate, int maximumBlockSize);
void resetOtis (OtisState& state) noexcept;
void processOtis (OtisState& state, juce::AudioBuffer<float>& buffer) noexcept;
