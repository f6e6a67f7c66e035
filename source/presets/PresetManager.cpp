#include "PresetManager.h"

#include "FactoryBank.h"
#include "PresetDocument.h"
#include "PresetFile.h"
#include "SavingTemporary.h"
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

        const auto root = PresetFile::parseText (data, (size_t) numBytes);
        if (root == nullptr)
            continue;

        list.add ({root->getStringAttribute ("name"),
                   root->getStringAttribute ("category", "Texture"),
                   true,
                   juce::String::fromUTF8 (data, numBytes),
                   {}});
    }
}

void appendUserPresets (juce::Array<PresetEntry>& list)
{
    const auto folder = getUserPresetFolder();
    if (!folder.isDirectory())
        return;

    // Tidies up after saves that were killed mid-write; a save still in
    // flight is far younger than the age at which a temporary counts as
    // stale. A preset file is never deleted here, not even an empty one (a
    // name reserved by a save killed at that moment): between a look at a
    // file and its deletion by name, another process's scan may delete it
    // too and a save take the name.
    SavingTemporary::removeStale (folder, juce::Time::getCurrentTime());

    for (const auto& file :
         folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + PresetDocument::fileExtension))
        if (auto entry = PresetFile::readUserEntry (file))
            list.add (*entry);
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

    if (loaded.state.isValid() && loaded.state == processor.apvts.state && loaded.name == current)
        for (int i = 0; i < presets.size(); ++i)
            if (const auto& entry = presets.getReference (i);
                entry.isFactory == loaded.isFactory && entry.name == loaded.name && entry.file == loaded.file)
                return i;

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

PresetManager::LoadedEntry PresetManager::loadedEntryFor (const juce::ValueTree& copyOfLiveState) const
{
    if (!loaded.state.isValid() || loaded.state != processor.apvts.state)
        return {};

    auto entry = loaded;
    entry.state = copyOfLiveState;
    return entry;
}
