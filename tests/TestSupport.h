#pragma once

#include "ChunkDocuments.h"
#include "engine/PluginProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace testing_support
{
// A host's play head that reports a fixed tempo, or no tempo at all.
class TempoPlayHead : public juce::AudioPlayHead
{
public:
    TempoPlayHead() = default;
    explicit TempoPlayHead (std::optional<double> tempo) : bpm (tempo) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm.has_value())
            info.setBpm (*bpm);
        return info;
    }

    std::optional<double> bpm;
};

// Sets a parameter to a real (not normalised) value by id, as a host would.
inline void setParameter (QuorvaleFXProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float getParameter (QuorvaleFXProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

// Selects algorithm index a (0 to 10) in slot A and b in slot B (-1 = OFF).
inline void selectAlgorithms (QuorvaleFXProcessor& processor, int a, int b = -1)
{
    setParameter (processor, "algorithm", (float) a);
    setParameter (processor, "algorithm_b", (float) (b + 1));
}

// Runs processBlock over `input` in blocks of `blockSize`, returning the output.
inline juce::AudioBuffer<float> render (QuorvaleFXProcessor& processor, const juce::AudioBuffer<float>& input,
                                        int blockSize)
{
    juce::AudioBuffer<float> output (input);
    juce::AudioBuffer<float> block (input.getNumChannels(), blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        const auto n = juce::jmin (blockSize, input.getNumSamples() - start);
        block.setSize (input.getNumChannels(), n, false, false, true);
        for (int c = 0; c < input.getNumChannels(); ++c)
            block.copyFrom (c, 0, input, c, start, n);
        processor.processBlock (block, midi);
        for (int c = 0; c < input.getNumChannels(); ++c)
            output.copyFrom (c, start, block, c, 0, n);
    }

    return output;
}

// Gives every random generator of the processor (the records that draw random
// numbers in both slots, and the drift) a fixed seed, so that two processors
// treated alike produce the same output sample for sample.
inline void reseedRandomGenerators (QuorvaleFXProcessor& processor, juce::int64 seed)
{
    for (auto& engine : processor.slotEngines)
        for (auto* random : {&engine.glut.random, &engine.barcode.random, &engine.glaciers.random, &engine.amen.random,
                             &engine.greyhole.random, &engine.slicer.random})
            random->setSeed (seed);

    for (auto& drift : processor.driftGenerators)
        drift.random.setSeed (seed);
}

inline juce::AudioBuffer<float> makeNoise (int channels, int samples, float amplitude, juce::int64 seed = 42)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    juce::Random random (seed);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * amplitude);
    return buffer;
}

inline juce::AudioBuffer<float> makeImpulse (int channels, int samples, int at = 0, float value = 1.0f)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    for (int c = 0; c < channels; ++c)
        buffer.setSample (c, at, value);
    return buffer;
}

inline juce::MemoryBlock saveState (QuorvaleFXProcessor& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    return chunk;
}

inline void loadState (QuorvaleFXProcessor& processor, const juce::MemoryBlock& chunk)
{
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
}

// Every parameter's value and every root property of the live state, to see
// what a call changed.
inline juce::String describeState (QuorvaleFXProcessor& processor)
{
    juce::String text;
    for (auto* parameter : processor.getParameters())
        text << parameter->getName (32) << "=" << parameter->getValue() << ";";
    const auto& state = processor.apvts.state;
    for (int i = 0; i < state.getNumProperties(); ++i)
        text << state.getPropertyName (i).toString() << "=" << state.getProperty (state.getPropertyName (i)).toString()
             << ";";
    return text;
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}
} // namespace testing_support
