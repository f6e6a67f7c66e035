#pragma once

#include "../VisualizerState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// Tape player: a 6 second ring read by a head moving at the tape speed,
// disturbed by a slow wow (0.7 Hz) and a fast flutter (7.5 Hz), with an
// optional tanh saturation and mid/side width.
struct ReelsState
{
    VisualizerState visualizer;
    double sampleRate = 44100.0;

    juce::AudioBuffer<float> ring;
    int32_t ringLength = 0;
    int32_t writeIndex = 0;

    double readHead = 0.0;     // samples
    double wowPhase = 0.0;     // radians
    double flutterPhase = 0.0; // radians

    bool on = true;
    bool frozen = false;
    float blend = 0.5f;
    float speed = 1.0f; // 0 to 2
    float wow = 0.3f;
    float flutter = 0.3f;
    float saturation = 0.3f;
    float width = 1.0f;
};

void prepareReels (ReelsState& state, double sampleRate, int maximumBlockSize);
void resetReels (ReelsState& state) noexcept;
void processReels (ReelsState& state, juce::AudioBuffer<float>& buffer) noexcept;
