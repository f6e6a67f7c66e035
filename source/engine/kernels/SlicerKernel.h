#pragma once

#include "../VisualizerState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

// SLICER, the live cutter: a four-second ring in eight fixed slices; a player
// loops inside one slice at a fixed transposition, and at a steady rate a
// tick may jump it to a random slice, maybe backwards, with a random pan.
// Jumps and slice wraps are hard cuts.
struct SlicerState
{
    static constexpr int numSlices = 8;

    VisualizerState visualizer;
    double sampleRate = 44100.0;

    juce::AudioBuffer<float> ring;
    int32_t ringLength = 0;
    int32_t writeIndex = 0;

    int32_t slice = 0; // the slice the player loops in
    double playPosition = 0.0;
    bool reverse = false;
    float playPan = 0.5f;
    double tickCountdown = 0.0;

    juce::Random random;

    // Pending MIDI selection (0 to 31), -1 for none; exchanged at block start.
    std::atomic<int32_t> midiSlice{-1};

    bool on = true;
    bool frozen = false;
    float blend = 0.7f;
    float rate = 8.0f; // ticks per second
    float jumpProbability = 0.7f;
    float reverseProbability = 0.2f;
    float pitch = 0.0f; // semitones
    float width = 0.5f;
};

void prepareSlicer (SlicerState& state, double sampleRate, int maximumBlockSize);
void resetSlicer (SlicerState& state) noexcept;
void processSlicer (SlicerState& state, juce::AudioBuffer<float>& buffer) noexcept;
