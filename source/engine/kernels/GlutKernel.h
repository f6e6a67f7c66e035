#pragma once

#include "../VisualizerState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// Granular sampler: the stereo input is recorded into a 10 second ring, and up
// to 32 grains, started at a steady rate around a chosen position with a
// random spread, read it with a squared-sine window, a transposition and a
// random pan.
struct GlutState
{
    static constexpr int numGrains = 32;

    struct Grain
    {
        bool active = false;
        double readPosition = 0.0; // in samples
        double increment = 1.0;    // read advance per sample
        int32_t age = 0;           // samples played
        int32_t length = 0;        // grain length in samples
        float pan = 0.5f;          // 0 fully left, 1 fully right
        // The equal-power gains of pan, worked out once when the grain starts.
        float panLeft = 0.70710677f;
        float panRight = 0.70710677f;
        // sin and cos of pi x age / length, stepped by a rotation instead of a
        // sine per sample; the error stays near 1e-12, far below the single
        // precision of the window.
        double windowSin = 0.0;
        double windowCos = 1.0;
        double stepSin = 0.0;
        double stepCos = 1.0;
    };

    VisualizerState visualizer;
    double sampleRate = 44100.0;

    juce::AudioBuffer<float> ring;
    int32_t writeIndex = 0;
    int32_t ringLength = 0;

    Grain grains[numGrains];
    double spawnCountdown = 0.0; // samples until the next grain start
    juce::Random random;

    bool on = true;
    bool frozen = false;
    float blend = 0.5f;
    float position = 0.5f;      // centre of the grain starts, fraction of the ring
    float grainSizeMs = 100.0f; // at least 5
    float density = 10.0f;      // grain starts per second, at least 0.5
    float pitch = 0.0f;         // semitones
    float jitter = 0.0f;        // random spread of the starts, 0 to 1
    float width = 0.5f;         // stereo spread of the pans, 0 to 1
};

void prepareGlut (GlutState& state, double sampleRate, int maximumBlockSize);
void resetGlut (GlutState& state) noexcept;
void processGlut (GlutState& state, juce::AudioBuffer<float>& buffer) noexcept;
