#include "PluginProcessor.h"
#include "StateChunk.h"
#include "StateTree.h"

#include <cmath>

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

    // Chunks travel with shared projects: they are read through the XML gate
    // and come back with every value a number and every id once.
    auto state = StateChunk::read (data, sizeInBytes, apvts.state.getType());
    if (!state.isValid())
        return;

    // States written before they carried a version kept the filters of the
    // first release only for RPLS; every other algorithm starts them flat.
    // "Truncates to non-zero" is tested as a magnitude of at least 1, so no
    // stored value is ever converted to an integer.
    if (!state.hasProperty (stateVersionProperty))
    {
        if (std::abs (getParamFromTree (state, "algorithm", 0.0f)) >= 1.0f)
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
