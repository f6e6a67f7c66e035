#pragma once

#include "../VisualizerState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

// AMEN, the sample mangler: an eight-second ring; at a steady rate a tick
// starts a windowed slice anywhere in it with a random transposition snapped
// to the scale, a chance of playing backwards and a random pan. A slice past
// its middle may restart; a MIDI note starts one of 32 fixed slices at once.
struct AmenState
{
    static constexpr int numGridSlices = 32;

    VisualizerState visualizer;
    double sampleRate = 44100.0;

    juce::AudioBuffer<float> ring;
    int32_t ringLength = 0;
    int32_t writeIndex = 0;

    double playPosition = 0.0;
    double sliceStart = 0.0;
    double playIncrement = 1.0; // negative plays backwards
    int32_t playAge = 0;
    int32_t playLength = 0; // 0 keeps the player silent
    float playPan = 0.5f;
    double tickCountdown = 0.0;

    juce::Random random;

    // Pending MIDI selection (0 to 31), -1 for none; exchanged at block start.
    std::atomic<int32_t> midiSlice{-1};
    int32_t scale = 0;

    bool on = true;
    bool frozen = false;
    float blend = 0.5f;
    float rate = 4.0f; // ticks per second
    float reverseProbability = 0.3f;
    float retrigger = 0.3f;
    float pitchVariance = 0.0f; // semitones either way
    float width = 0.6f;
};

void prepareAmen (AmenState& state, double sampleRate, int maximumBlockSize);
void resetAmen (AmenState& state) noexcept;
void processAmen (AmenState& state, juce::AudioBuffer<float>& buffer) noexcept;

// Starts the slice player at a ring position in samples, drawing its
// transposition, direction and pan.
void startSlice (AmenState& state, double start) noexcept;
