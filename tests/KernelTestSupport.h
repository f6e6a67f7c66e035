#pragma once

#include "TestSupport.h"
#include "engine/VisualizerState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

// Helpers the kernel tests share: kernels are driven directly, without a
// processor, so each test controls the record and the block boundaries.
namespace kernel_testing
{
using namespace testing_support;

// The gain of a centred, fully wet player: an equal-power pan at 0.5 with the
// kernels' 1.4 make-up.
inline const float centreGain = std::cos (0.5f * 1.5707964f) * 1.4f;

inline juce::AudioBuffer<float> silence (int samples, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    return buffer;
}

// Runs `process` over `buffer` in place, in blocks of `blockSize` that are
// views into it, so block-boundary faults show up in the result.
template <typename State, typename Process>
void processInBlocks (Process process, State& state, juce::AudioBuffer<float>& buffer, int blockSize)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto n = juce::jmin (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        process (state, block);
    }
}

// As processInBlocks, on a copy of `input`; returns the output.
template <typename State, typename Process>
juce::AudioBuffer<float> runInBlocks (Process process, State& state, const juce::AudioBuffer<float>& input,
                                      int blockSize)
{
    juce::AudioBuffer<float> output (input);
    processInBlocks (process, state, output, blockSize);
    return output;
}

// Processes one block of silence and returns what the kernel made of it.
template <typename State, typename Process>
juce::AudioBuffer<float> runSilence (Process process, State& state, int numSamples, int channels = 2)
{
    auto block = silence (numSamples, channels);
    process (state, block);
    return block;
}

// Records `block` with the kernel switched off (so only the ring is written),
// then switches it on again with the ring frozen.
template <typename State, typename Process>
void recordThenFreeze (Process process, State& state, juce::AudioBuffer<float>& block)
{
    state.on = false;
    process (state, block);
    state.on = true;
    state.frozen = true;
}

// Runs single silent samples; returns those after which a freshly started
// slice had played exactly one sample.
template <typename State, typename Process>
std::vector<int> sliceStarts (Process process, State& state, int numSamples)
{
    std::vector<int> starts;
    for (int i = 0; i < numSamples; ++i)
    {
        runSilence (process, state, 1);
        if (state.playAge == 1)
            starts.push_back (i);
    }
    return starts;
}

inline bool buffersEqual (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (!juce::exactlyEqual (a.getSample (c, i), b.getSample (c, i)))
                return false;
    return true;
}

// The bins of a display that accounted each recorded sample one at a time.
inline std::unique_ptr<VisualizerState> binsOneByOne (int bufferLength, const std::vector<int>& positions,
                                                      const std::vector<float>& values)
{
    auto reference = std::make_unique<VisualizerState>();
    reference->resetBins (bufferLength);
    for (size_t i = 0; i < positions.size(); ++i)
        reference->updatePeakBin (positions[i], values[i]);
    return reference;
}

// The bins of a display that accounted, one sample at a time, the mono mean of
// the first `numSamples` of `recorded`, written from index 0 of a ring of
// `ringLength` and wrapping at its end.
inline std::unique_ptr<VisualizerState> binsOfRecording (const juce::AudioBuffer<float>& recorded, int numSamples,
                                                         int ringLength)
{
    std::vector<int> positions;
    std::vector<float> values;
    for (int i = 0; i < numSamples; ++i)
    {
        positions.push_back (i % ringLength);
        values.push_back ((recorded.getSample (0, i) + recorded.getSample (1, i)) * 0.5f);
    }
    return binsOneByOne (ringLength, positions, values);
}

inline void expectSameBins (const VisualizerState& actual, const VisualizerState& expected)
{
    for (int b = 0; b < VisualizerState::numBins; ++b)
        ASSERT_EQ (actual.peakBins[b].load(), expected.peakBins[b].load()) << "bin " << b;
    EXPECT_EQ (actual.currentBin, expected.currentBin);
    EXPECT_EQ (actual.binPeak, expected.binPeak);
}

// Sets several parameters to real values by id, in order, as a host would.
inline void setParameters (QuorvaleFXProcessor& processor, std::initializer_list<std::pair<const char*, float>> values)
{
    for (const auto& [id, value] : values)
        setParameter (processor, id, value);
}

// Loud noise for the stress runs; a third channel stays silent, because the
// kernels must leave channels beyond the stereo pair alone.
inline juce::AudioBuffer<float> makeStressInput (int channels, int blockSize)
{
    auto input = makeNoise (channels, 12000, 4.0f, blockSize);
    if (channels == 3)
        input.clear (2, 0, input.getNumSamples());
    return input;
}

inline void expectFiniteWithSilentThirdChannel (const juce::AudioBuffer<float>& output, int channels)
{
    EXPECT_TRUE (allFinite (output));
    if (channels == 3)
    {
        EXPECT_EQ (output.getMagnitude (2, 0, output.getNumSamples()), 0.0f);
    }
}
} // namespace kernel_testing
