#pragma once

#include "../VisualizerState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// Time stretch: a 12 second ring crawled through by four overlapping windowed
// voices at the stretch factor times the pitch ratio; at the end of its window
// a voice jumps by a random distance that the diffusion scales.
struct GlaciersState
{
    static constexpr int numVoices = 4;

    struct Voice
    {
        double readPosition = 0.0; // samples
        int32_t age = 0;           // samples since the window began
    };

    VisualizerState visualizer;
    double sampleRate = 44100.0;

    juce::AudioBuffer<float> ring;
    int32_t ringLength = 0;
    int32_t writeIndex = 0;

    Voice voices[numVoices];
    int32_t windowSamples = 22050; // written with the parameters, at least 64

    juce::Random random;

    bool on = true;
    bool frozen = false;
    float blend = 0.5f;
    float stretch = 0.1f; // 0.02 to 1
    float windowMs = 500.0f;
    float diffusion = 0.5f; // 0 to 1
    float pitch = 0.0f;     // semitones
    float width = 1.0f;
};

void prepareGlaciers (GlaciersState& state, double sampleRate, int maximumBlockSize);
void resetGlaciers (GlaciersState& state) noexcept;
void processGlaciers (GlaciersState& state, juce::AudioBuffer<float>& buffer) noexcept;
