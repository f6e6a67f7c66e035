#pragma once

#include "../VisualizerState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

// Random slicer: an 8 second ring cut into equal slices; at a steady rate a
// tick either starts a random slice (random transposition snapped to the
// scale, random pan) or silences the player. A MIDI note starts a given slice.
struct BarcodeState
{
    VisualizerState visualizer;
    double sampleRate = 44100.0;

    juce::AudioBuffer<float> ring;
    int32_t ringLength = 0;
    int32_t writeIndex = 0;

    double playPosition = 0.0;
    double playIncrement = 1.0;
    int32_t playAge = 0;
    int32_t playLength = 0; // 0 keeps the player silent
    float playPan = 0.5f;
    double tickCountdown = 0.0;

    juce::Random random;

    // Pending MIDI selection (0 to 31), -1 for none; exchanged at block start.
    std::atomic<int32_t> midiSlice{-1};
    int32_t scale = 0;
    int32_t slice = 0; // the slice last started

    bool on = true;
    bool frozen = false;
    float blend = 0.5f;
    int32_t slices = 8;
    float rate = 4.0f; // ticks per second
    float probability = 0.85f;
    float pitchVariance = 0.0f; // semitones either way
    float width = 0.5f;
};

void prepareBarcode (BarcodeState& state, double sampleRate, int maximumBlockSize);
void resetBarcode (BarcodeState& state) noexcept;
void processBarcode (BarcodeState& state, juce::AudioBuffer<float>& buffer) noexcept;

// Starts the slice player at the beginning of slice k, drawing its
// transposition and pan.
void startSlice (BarcodeState& state, int k) noexcept;
