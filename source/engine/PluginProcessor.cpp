/*
 * Sets up the processor with stereo buses, a parameter tree with no undo manager, and a cache of
 * parameter and raw-value pointers. The cache is indexed by host order so the audio thread never
 * looks parameters up by id. prepareToPlay readies both slot engines, the output filters, drift
 * and gain smoothing for a new rate. The editor queries read slot choices through the cache.
 */
#include "PluginProcessor.h"

#include "editor/PluginEditor.h"

QuorvaleFXProcessor::QuorvaleFXProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, nullptr, "PARAMS", createParameterLayout())
    , presetManager (*this)
{
    const auto ids = getParameterIdsInHostOrder();
    jassert (ids.size() == numParameters);

    for (int i = 0; i < numParameters; ++i)
    {
        // Index i here is the host index that ParamIndex uses. A missing id leaves a null pointer
        // that only the debug assertion catches.
        parameters[(size_t) i] = apvts.getParameter (ids[i]);
        rawValues[(size_t) i] = apvts.getRawParameterValue (ids[i]);
        jassert (parameters[(size_t) i] != nullptr && rawValues[(size_t) i] != nullptr);
    }

    defaultState = apvts.copyState();
}

void QuorvaleFXProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;

    for (auto& engine : slotEngines)
        engine.prepare (newSampleRate, maximumBlockSize);

    outputFilters.prepare (newSampleRate);

    for (auto& generator : driftGenerators)
        generator.prepare (newSampleRate);

    dryBuffer.setSize (2, juce::jmax (maximumBlockSize, 16));

    for (auto* smoother : {&inputGainSmoother, &outputGainSmoother})
    {
        // These are 20 ms ramps, for example 960 samples at 48 kHz. Starting at unity means a
        // non-zero dB setting fades in over the first blocks.
        smoother->reset ((int) std::floor (0.02 * newSampleRate));
        smoother->setCurrentAndTargetValue (1.0f);
    }

    oscillationSeconds = 0.0;
}

bool QuorvaleFXProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

int QuorvaleFXProcessor::getAlgorithmIndex (int slot) const noexcept
{
    if (slot == 0)
        return readInt (ParamIndex::algorithm);

    // Slot B's choice 0 is "OFF", which gives -1 here.
    return readInt (ParamIndex::algorithmB) - 1;
}

VisualizerState* QuorvaleFXProcessor::getAlgorithmState (int slot) noexcept
{
    if (slot == 0)
        return slotEngines[0].getAlgorithmStateByIndex (readInt (ParamIndex::algorithm));

    const auto choice = readInt (ParamIndex::algorithmB);
    return choice >= 1 ? slotEngines[1].getAlgorithmStateByIndex (choice - 1) : nullptr;
}

juce::AudioProcessorEditor* QuorvaleFXProcessor::createEditor()
{
    return new QuorvaleFXEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new QuorvaleFXProcessor(); }
