#include "PresetManager.h"

#include "FactoryBank.h"
#include "PresetDocument.h"
#include "engine/PluginProcessor.h"
#include "engine/StateTree.h"

#include <algorithm>

namespace
{
void appendFactoryPresets (juce::Array<PresetEntry>& list)
{
    for (const auto* resourceName : factoryResourceNames)
    {
        int numBytes = 0;
        const auto* data = findNamedResource (resourceName, numBytes);
        if (data == nullptr || numBytes <= 0)
            continue;

        const auto text = juce::String::fromUTF8 (data, numBytes);
        const auto root = juce::parseXML (text);
        if (root == nullptr || !PresetDocument::isPresetRoot (*root))
            continue;

        list.add (
            {root->getStringAttribute ("name"), root->getStringAttribute ("category", "Texture"), true, text, {}});
    }
}

void appendUserPresets (juce::Array<PresetEntry>& list)
{
    const auto folder = getUserPresetFolder();
    if (!folder.isDirectory())
        return;

    for (const auto& file :
         folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + PresetDocument::fileExtension))
    {
        const auto root = juce::parseXML (file);
        if (root == nullptr || !PresetDocument::isPresetRoot (*root))
            continue;

        list.add ({root->getStringAttribute ("name", file.getFileNameWithoutExtension()),
                   root->getStringAttribute ("category", "Texture"),
                   false,
                   {},
                   file});
    }
}
} // namespace

PresetManager::PresetManager (QuorvaleFXProcessor& owner) : processor (owner) { scanPresets(); }

void PresetManager::scanPresets()
{
    const juce::ScopedLock stateGuard (processor.stateLock);
    presets.clear();
    appendFactoryPresets (presets);
    appendUserPresets (presets);
    std::stable_sort (presets.begin(), presets.end(), comparePresetEntries);
}

juce::String PresetManager::getCurrentPresetName() const
{
    const juce::ScopedLock stateGuard (processor.stateLock);
    const auto stored = processor.apvts.state.getProperty ("presetName").toString();
    if (stored.isNotEmpty())
        return stored;

    return lastLoadedName.isNotEmpty() ? lastLoadedName : juce::String ("Init");
}

int PresetManager::getCurrentPresetIndex() const
{
    const juce::ScopedLock stateGuard (processor.stateLock);
    const auto current = getCurrentPresetName();
    for (int i = 0; i < presets.size(); ++i)
        if (presets.getReference (i).name == current)
            return i;

    return -1;
}

bool PresetManager::isWetOnlyLocked() const { return (bool) processor.apvts.state.getProperty ("wetOnlyLock", false); }

void PresetManager::keepLockedWetOnly (juce::ValueTree& newState, bool locked) const
{
    if (locked)
        if (const auto* wetOnly = processor.apvts.getRawParameterValue ("wet_only"))
            setParamInTree (newState, "wet_only", wetOnly->load());

    newState.setProperty ("wetOnlyLock", locked, nullptr);
}
