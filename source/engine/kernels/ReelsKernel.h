#pragma once

#include "../VisualizerState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// Tape player: a 6 second ring read by a head moving at the tape speed,
// disturbed by a slow wow (0.7 Hz) and a fast flutter (7.5 Hz), with an
// optional tanh saturation and mid/side width.
//
// The wow and flutter act as a lag: readHead moves at exactly the tape speed,
// and the tape is read behind it by wow x 0.04 / s x (1 - cos (wowPhase)) plus
// flutter x 0.015 / t x (1 - cos (flutterPhase)), s and t being the phase
// steps per sample. The lag swings between 0 and its full excursion; its rate
// of change is the pitch wobble, up to 4 % (wow) and 1.5 % (flutter) either
// way. So at speed 1 the tape plays the input with a small varying delay
// (under 19 ms at full wow and flutter) and never reaches ahead of the record
// head into the oldest audio of the ring; other speeds drift behind or ahead.
struct ReelsState
{
    VisualizerState visualizer;
    double sampleRate = 44100.0;

    juce::AudioBuffer<float> ring;
    int32_t ringLength = 0;
    int32_t writeIndex = 0;

    double readHead = 0.0;     // samples, moved by the speed alone
    double wowPhase = 0.0;     // radians
    double flutterPhase = 0.0; // radians

    // The wow and flutter depths the lag is formed with. They glide to the
    // parameters over half a second, so a turned knob bends the pitch a little
    // rather than making the read position jump.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> wowLagDepth;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> flutterLagDepth;
    // Set by prepare: the first block takes the depths as they are.
    bool lagDepthsPending = true;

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
