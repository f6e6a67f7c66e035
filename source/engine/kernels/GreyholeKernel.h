#pragma once

#include "../VisualizerState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

// GREYHOLE, the granular echo: a feedback echo over a five-second ring whose
// wet signal is half the plain echo tap plus four windowed, transposed grains
// that respawn around the echo point; the clamped wet signal is fed back.
struct GreyholeState
{
    static constexpr int numGrains = 4;

    struct Voice
    {
        double readPosition = 0.0;
        int32_t age = 0;
    };

    VisualizerState visualizer;
    double sampleRate = 44100.0;

    juce::AudioBuffer<float> ring;
    int32_t ringLength = 0;
    int32_t writeIndex = 0;

    Voice grains[numGrains];
    int32_t grainWindow = 6615;
    // The grain window by age, sin(pi x age / grainWindow) squared, worked
    // out once in prepare for the current grainWindow.
    std::vector<float> grainWindowShape;
    // While frozen the echo tap keeps cycling through the last echo period
    // before the freeze point, as an echo held at full feedback would.
    int32_t frozenTapOffset = 0;

    juce::Random random;

    bool on = true;
    bool frozen = false;
    float blend = 0.4f;
    float delayMs = 380.0f;
    float feedback = 0.5f;
    float diffusion = 0.5f;
    float pitch = 0.0f;
    float width = 0.7f;
};

void prepareGreyhole (GreyholeState& state, double sampleRate, int maximumBlockSize);
void resetGreyhole (GreyholeState& state) noexcept;
void processGreyhole (GreyholeState& state, juce::AudioBuffer<float>& buffer) noexcept;
