// What the XML gate costs on real input, side by side with JUCE's plain
// reading of the same bytes: a saved host state and the factory bank.
#include "BenchSupport.h"
#include "engine/StateChunk.h"
#include "presets/FactoryBank.h"
#include "presets/PresetFile.h"

namespace
{
juce::MemoryBlock savedState()
{
    QuorvaleFXProcessor processor;
    processor.apvts.state.setProperty ("presetName", juce::String::fromUTF8 ("\xe9\x9c\xa7\xe3\x81\xae Pad"), nullptr);
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    return chunk;
}

void StateChunk_JuceReading (benchmark::State& state)
{
    const auto chunk = savedState();
    for (auto _ : state)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
        auto tree = juce::ValueTree::fromXml (*xml);
        benchmark::DoNotOptimize (tree);
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) chunk.getSize());
}

void StateChunk_GatedReading (benchmark::State& state)
{
    const auto chunk = savedState();
    for (auto _ : state)
    {
        auto tree = StateChunk::read (chunk.getData(), (int) chunk.getSize(), "PARAMS");
        benchmark::DoNotOptimize (tree);
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) chunk.getSize());
}

void FactoryBank_JuceReading (benchmark::State& state)
{
    for (auto _ : state)
        for (const auto* name : factoryResourceNames)
        {
            int size = 0;
            const auto* data = findNamedResource (name, size);
            benchmark::DoNotOptimize (juce::parseXML (juce::String::fromUTF8 (data, size)));
        }
}

void FactoryBank_GatedReading (benchmark::State& state)
{
    for (auto _ : state)
        for (const auto* name : factoryResourceNames)
        {
            int size = 0;
            const auto* data = findNamedResource (name, size);
            benchmark::DoNotOptimize (PresetFile::parseText (data, (size_t) size));
        }
}
} // namespace

BENCHMARK (StateChunk_JuceReading);
BENCHMARK (StateChunk_GatedReading);
BENCHMARK (FactoryBank_JuceReading);
BENCHMARK (FactoryBank_GatedReading);
