#include "PresetManager.h"
#include "engine/PluginProcessor.h"

void PresetManager::copyCurrentToOther()
{
    const juce::ScopedLock stateGuard (processor.stateLock);
    otherState = processor.apvts.copyState();
    otherLoaded = loadedEntryFor (otherState);
}

void PresetManager::toggleAB()
{
    const juce::ScopedLock stateGuard (processor.stateLock);
    // copyState already returns a deep copy, root properties included, so
    // "presetName" and "uiScale" travel with their settings.
    auto current = processor.apvts.copyState();
    if (!otherState.isValid())
    {
        otherState = current.createCopy();
        otherLoaded = loadedEntryFor (otherState);
    }

    auto toLoad = otherState;
    const auto toLoadEntry = otherLoaded;
    otherState = current;
    otherLoaded = loadedEntryFor (current);

    // The lock itself always stays as it is live, and while on, so does
    // "wet_only".
    keepLockedWetOnly (toLoad, isWetOnlyLocked());
    processor.apvts.replaceState (toLoad);
    loaded = toLoadEntry;
    isB = !isB;
}
