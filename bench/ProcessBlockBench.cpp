#include "BenchSupport.h"

#include "engine/NonFiniteSamples.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

// The block road around the slots: gains, dry copy, drift, filters, mix,
// limiter and meters, with both slots' kernels as the algorithm selects.
static void BM_ProcessBlock_Default (benchmark::State& state)
{
    bench::runProcessBlock (state, (int) state.range (0), bench::Signal::noise);
}
BENCHMARK (BM_ProcessBlock_Default)->Arg (64)->Arg (512)->Arg (1024);

static void BM_ProcessBlock_FiltersOn (benchmark::State& state)
{
    bench::runProcessBlock (state, 512, bench::Signal::noise,
                            [] (QuorvaleFXProcessor& p)
                            {
                                bench::setParameter (p, "hpf", 200.0f);
                                bench::setParameter (p, "lpf", 5000.0f);
                            });
}
BENCHMARK (BM_ProcessBlock_FiltersOn);

namespace
{
// One slot's kernel on 512-sample blocks of noise at 48 kHz, straight on the
// engine, optionally followed by the overflow check that processBlock makes
// after every slot.
void runSlotBlock (benchmark::State& state, int algorithm, bool withCheck)
{
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;
    auto engine = std::make_unique<SlotEngine>();
    engine->prepare (sampleRate, blockSize);

    juce::AudioBuffer<float> source (2, blockSize * 64);
    juce::Random random (99);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    int offset = 0;
    const auto nextBlock = [&]
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source, c, offset, blockSize);
        offset = (offset + blockSize) % source.getNumSamples();
        if (algorithm == 0)
            processRpls (engine->rpls, buffer);
        else
            processCranes (engine->cranes, buffer);
        if (withCheck)
            engine->clearNonFinite (algorithm, buffer);
    };

    for (int block = 0; block < (int) sampleRate * 2 / blockSize; ++block)
        nextBlock();

    const auto cpuStart = bench::threadCpuSeconds();
    for (auto _ : state)
    {
        nextBlock();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    bench::reportRealTimeFactor (state, (double) blockSize / sampleRate, bench::threadCpuSeconds() - cpuStart);
}
} // namespace

// The overflow check beside the block it guards, in one run so that the
// machine's noise falls on both alike: RPLS, the default algorithm, and
// CRANES, one of the cheapest, where the check weighs the most.
static void BM_SlotBlock_Rpls (benchmark::State& state) { runSlotBlock (state, 0, state.range (0) != 0); }
BENCHMARK (BM_SlotBlock_Rpls)->ArgName ("checked")->Arg (0)->Arg (1);

static void BM_SlotBlock_Cranes (benchmark::State& state) { runSlotBlock (state, 2, state.range (0) != 0); }
BENCHMARK (BM_SlotBlock_Cranes)->ArgName ("checked")->Arg (0)->Arg (1);

// The rare block that did overflow: the whole record is searched for bad
// values. GLACIERS keeps the longest ring (12 s), so this is the most such a
// block can cost; "budget" is that cost as a share of the block's duration.
static void BM_OverflowedBlock_Glaciers (benchmark::State& state)
{
    constexpr int blockSize = 512;
    const auto sampleRate = (double) state.range (0);
    auto engine = std::make_unique<SlotEngine>();
    engine->prepare (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);

    const auto cpuStart = bench::threadCpuSeconds();
    for (auto _ : state)
    {
        buffer.clear();
        buffer.setSample (1, 300, std::numeric_limits<float>::quiet_NaN());
        engine->clearNonFinite (5, buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (1));
    }
    const auto perBlock = (bench::threadCpuSeconds() - cpuStart) / (double) state.iterations();
    state.counters["budget"] = perBlock / ((double) blockSize / sampleRate);
}
BENCHMARK (BM_OverflowedBlock_Glaciers)->ArgName ("rate")->Arg (48000)->Arg (192000);

// The input's pass as each block enters, on a 512-sample channel of noise:
// the earlier zeroing of non-finite samples alone, beside the pass that also
// holds finite samples within the input bound. Both are one read-only pass
// when nothing needs changing; "huge" puts one sample past the bound in every
// block, so the pass writes.
static void BM_InputPass (benchmark::State& state)
{
    constexpr int blockSize = 512;
    const auto holding = state.range (0) != 0;
    const auto huge = state.range (1) != 0;
    std::vector<float> source ((size_t) blockSize);
    juce::Random random (7);
    for (auto& sample : source)
        sample = random.nextFloat() - 0.5f;
    if (huge)
        source[300] = 1.0e30f;

    std::vector<float> block (source);
    for (auto _ : state)
    {
        std::copy (source.begin(), source.end(), block.begin());
        if (holding)
            non_finite::holdWithinInputRange (block.data(), blockSize);
        else
            non_finite::replaceWithZero (block.data(), blockSize);
        benchmark::DoNotOptimize (block.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_InputPass)->ArgNames ({"holding", "huge"})->Args ({0, 0})->Args ({1, 0})->Args ({0, 1})->Args ({1, 1});
