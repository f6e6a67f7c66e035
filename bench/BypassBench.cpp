#include "BenchSupport.h"

// A bypassed block with a little MIDI in it (a held note, its release and a
// slice pick): the plug-in's own bypass, which counts the freeze holds, beside
// JUCE's default bypass, which only passes the audio.
static void runBypassed (benchmark::State& state, bool countHolds)
{
    constexpr double sampleRate = 48000.0;
    const auto blockSize = (int) state.range (0);
    QuorvaleFXProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    auto buffer = testing_support::makeNoise (2, blockSize, 0.25f);
    juce::MidiBuffer midi;
    midi.ensureSize (256);

    const auto cpuStart = bench::threadCpuSeconds();
    for (auto _ : state)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 30, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), blockSize / 2);
        midi.addEvent (juce::MidiMessage::noteOff (1, 30), blockSize - 1);

        if (countHolds)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.juce::AudioProcessor::processBlockBypassed (buffer, midi);

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    bench::reportRealTimeFactor (state, (double) blockSize / sampleRate, bench::threadCpuSeconds() - cpuStart);
}

static void BM_Bypassed_CountingHolds (benchmark::State& state) { runBypassed (state, true); }
BENCHMARK (BM_Bypassed_CountingHolds)->Arg (64)->Arg (512);

static void BM_Bypassed_JuceDefault (benchmark::State& state) { runBypassed (state, false); }
BENCHMARK (BM_Bypassed_JuceDefault)->Arg (64)->Arg (512);
