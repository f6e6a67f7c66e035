#include "BenchSupport.h"

#include "engine/kernels/GlutKernel.h"

#include <malloc.h>

// RPLS and GLUT through the whole processBlock at 48 kHz stereo, alone and as
// the A and B pair, on noise and on silence (which must cost no more).

static void BM_Rpls (benchmark::State& state)
{
    bench::runProcessBlock (state, 512, (bench::Signal) state.range (0),
                            [] (QuorvaleFXProcessor& p) { bench::selectAlgorithms (p, 0); });
}
BENCHMARK (BM_Rpls)->ArgName ("silence")->Arg ((int) bench::Signal::noise)->Arg ((int) bench::Signal::silence);

static void BM_Glut (benchmark::State& state)
{
    bench::runProcessBlock (state, 512, (bench::Signal) state.range (0),
                            [] (QuorvaleFXProcessor& p) { bench::selectAlgorithms (p, 1); });
}
BENCHMARK (BM_Glut)->ArgName ("silence")->Arg ((int) bench::Signal::noise)->Arg ((int) bench::Signal::silence);

static void BM_RplsThenGlut (benchmark::State& state)
{
    bench::runProcessBlock (state, 512, (bench::Signal) state.range (0),
                            [] (QuorvaleFXProcessor& p) { bench::selectAlgorithms (p, 0, 1); });
}
BENCHMARK (BM_RplsThenGlut)->ArgName ("silence")->Arg ((int) bench::Signal::noise)->Arg ((int) bench::Signal::silence);

// The densest GLUT the knobs allow: 50 grains a second of 500 ms, 25 at once.
static void BM_Glut_DensestKnobs (benchmark::State& state)
{
    bench::runProcessBlock (state, 512, (bench::Signal) state.range (0),
                            [] (QuorvaleFXProcessor& p)
                            {
                                bench::selectAlgorithms (p, 1);
                                bench::setParameter (p, "glut_density", 50.0f);
                                bench::setParameter (p, "glut_size", 500.0f);
                                bench::setParameter (p, "glut_jitter", 0.5f);
                                bench::setParameter (p, "glut_pitch", 7.0f);
                            });
}
BENCHMARK (BM_Glut_DensestKnobs)
    ->ArgName ("silence")
    ->Arg ((int) bench::Signal::noise)
    ->Arg ((int) bench::Signal::silence);

// The kernel alone with every one of its 32 grains busy (1 s grains at 50 a
// second, beyond what the knobs reach), the worst case of its inner loop.
static void BM_GlutKernel_All32Busy (benchmark::State& state)
{
    constexpr int blockSize = 512;
    auto glut = std::make_unique<GlutState>();
    prepareGlut (*glut, 48000.0, blockSize);
    glut->density = 50.0f;
    glut->grainSizeMs = 1000.0f;
    glut->jitter = 0.5f;
    glut->pitch = 7.0f;
    glut->width = 1.0f;
    glut->blend = 1.0f;

    juce::AudioBuffer<float> buffer (2, blockSize);
    const auto source = [&]
    {
        juce::AudioBuffer<float> noise (2, blockSize * 64);
        juce::Random random (7);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);
        return noise;
    }();
    int offset = 0;
    const auto nextBlock = [&]
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source, c, offset, blockSize);
        offset = (offset + blockSize) % source.getNumSamples();
        processGlut (*glut, buffer);
    };

    for (int block = 0; block < 48000 * 2 / blockSize; ++block)
        nextBlock();

    int busy = 0;
    for (const auto& grain : glut->grains)
        busy += grain.active ? 1 : 0;

    const auto cpuStart = bench::threadCpuSeconds();
    for (auto _ : state)
    {
        nextBlock();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["busy_grains"] = busy;
    bench::reportRealTimeFactor (state, (double) blockSize / 48000.0, bench::threadCpuSeconds() - cpuStart);
}
BENCHMARK (BM_GlutKernel_All32Busy);

// Heap held by one prepared instance at 48 kHz: both engines with all eleven
// records, the output stage and the parameter state.
static void BM_Memory_OneInstance (benchmark::State& state)
{
    double megabytes = 0.0;
    for (auto _ : state)
    {
        const auto before = mallinfo2();
        {
            auto processor = std::make_unique<QuorvaleFXProcessor>();
            processor->prepareToPlay (48000.0, 512);
            const auto after = mallinfo2();
            megabytes = (double) ((after.uordblks + after.hblkhd) - (before.uordblks + before.hblkhd)) / 1.0e6;
        }
    }
    state.counters["MB"] = megabytes;
}
BENCHMARK (BM_Memory_OneInstance)->Iterations (1);
