#include "PluginProcessor.h"
#include "StateTree.h"

namespace
{
const juce::Identifier stateVersionProperty{"stateVersion"};
constexpr int currentStateVersion = 2;
} // namespace

void QuorvaleFXProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    const juce::ScopedLock stateGuard (stateLock);
    auto state = apvts.copyState();
    state.setProperty (stateVersionProperty, currentStateVersion, nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destination);
}

void QuorvaleFXProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock stateGuard (stateLock);
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName (apvts.state.getType()))
        return;

    auto state = juce::ValueTree::fromXml (*xml);

    // States written before they carried a version kept the filters of the
    // first release only for RPLS; every other algorithm starts them flat.
    if (!state.hasProperty (stateVersionProperty))
    {
        if ((int) getParamFromTree (state, "algorithm", 0.0f) != 0)
        {
            setParamInTree (state, "hpf", 20.0f);
            setParamInTree (state, "lpf", 20000.0f);
            setParamInTree (state, "reso", 0.707f);
        }

        state.setProperty (stateVersionProperty, currentStateVersion, nullptr);
    }

    // A parameter the stored state does not mention keeps its current value
    // (older states know fewer parameters); installing a tree without its
    // child would otherwise reset it to the default.
    for (const auto& id : getParameterIdsInHostOrder())
        if (! state.getChildWithProperty ("id", id).isValid())
            setParamInTree (state, id, apvts.getRawParameterValue (id)->load());

    apvts.replaceState (state);
}
