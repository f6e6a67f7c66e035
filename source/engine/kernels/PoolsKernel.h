#pragma once

#include "../VisualizerState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// POOLS, the shimmer reverb: four damped stereo combs into two allpasses; the
// output is kept in a half-second ring that is re-read transposed and fed back
// into the combs, so the tail climbs in pitch.
struct PoolsState
{
    static constexpr int numCombs = 4;
    static constexpr int numAllpasses = 2;

    VisualizerState visualizer;
    double sampleRate = 44100.0;

    // The mapped parameters come before the buffers in this record.
    bool on = true;
    bool frozen = false;
    float blend = 0.4f;
    float decay = 0.7f;
    float damping = 0.4f;
    float shimmer = 0.5f;
    float pitch = 12.0f;
    float width = 1.0f;

    juce::AudioBuffer<float> combs[numCombs];
    int32_t combLength[numCombs]{};
    int32_t combIndex[numCombs]{};
    float combFilterLeft[numCombs]{};
    float combFilterRight[numCombs]{};
    juce::AudioBuffer<float> allpasses[numAllpasses];
    int32_t allpassLength[numAllpasses]{};
    int32_t allpassIndex[numAllpasses]{};
    juce::AudioBuffer<float> pitchRing;
    int32_t pitchRingLength = 0;
    int32_t pitchWriteIndex = 0;
    double pitchReadPosition = 0.0;
};

// Delay lengths in milliseconds, combs then allpasses.
inline constexpr float poolsCombMilliseconds[PoolsState::numCombs]{29.7f, 37.1f, 41.1f, 43.7f};
inline constexpr float poolsAllpassMilliseconds[PoolsState::numAllpasses]{5.0f, 1.7f};

// A delay length in samples: the seconds are formed in single precision.
inline int32_t poolsDelaySamples (float milliseconds, double sampleRate) noexcept
{
    return (int32_t) ((double) (milliseconds * 0.001f) * sampleRate);
}

void preparePools (PoolsState& state, double sampleRate, int maximumBlockSize);
void resetPools (PoolsState& state) noexcept;
void processPools (PoolsState& state, juce::AudioBuffer<float>& buffer) noexcept;
