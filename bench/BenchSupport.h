#pragma once

#include "TestSupport.h"
#include "engine/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>

namespace bench
{
// CPU time of the calling thread, so other processes on a shared machine
// do not count against the plug-in.
inline double threadCpuSeconds()
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

// Seconds of audio processed per CPU second, as a plain factor ("512x").
inline void reportRealTimeFactor (benchmark::State& state, double audioSecondsPerIteration, double cpuSeconds)
{
    const auto audioSeconds = audioSecondsPerIteration * (double) state.iterations();
    state.counters["realtime_x"] = cpuSeconds > 0.0 ? audioSeconds / cpuSeconds : 0.0;
}

enum class Signal
{
    noise,
    silence
};

// Runs the whole processBlock at 48 kHz stereo on a prepared processor and
// reports the real-time factor: seconds of audio processed per CPU second.
// `configure` sets parameters (by id, real values) before the run.
inline void runProcessBlock (benchmark::State& state, int blockSize, Signal signal,
                             const std::function<void (QuorvaleFXProcessor&)>& configure = {})
{
    constexpr double sampleRate = 48000.0;
    QuorvaleFXProcessor processor;
    if (configure)
        configure (processor);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::AudioBuffer<float> source (2, blockSize * 64);
    juce::Random random (1234);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (c, i, signal == Signal::noise ? random.nextFloat() * 0.5f - 0.25f : 0.0f);

    juce::MidiBuffer midi;
    int offset = 0;

    // Fill the buffers first so the measured blocks see steady-state work.
    const auto warmUpBlocks = (int) (sampleRate * 2.0) / blockSize;
    for (int b = 0; b < warmUpBlocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source, c, offset, blockSize);
        offset = (offset + blockSize) % source.getNumSamples();
        processor.processBlock (buffer, midi);
    }

    const auto cpuStart = threadCpuSeconds();
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source, c, offset, blockSize);
        offset = (offset + blockSize) % source.getNumSamples();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRealTimeFactor (state, (double) blockSize / sampleRate, threadCpuSeconds() - cpuStart);
}

// The same parameter helpers the tests use.
using testing_support::selectAlgorithms;
using testing_support::setParameter;
} // namespace bench
