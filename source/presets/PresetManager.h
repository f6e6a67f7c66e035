#pragma once

#include "PresetCategories.h"
#include "PresetEntry.h"
#include "PresetFolder.h"
#include "PresetSaveFailure.h"

#include <juce_data_structures/juce_data_structures.h>

class QuorvaleFXProcessor;

// The processor's preset manager: the sorted list of factory and user presets,
// loading onto the processor's default state, saving user preset files, and
// the A/B compare store. Used on the message thread (the first scan runs in
// the processor's constructor); every operation holds the processor's
// stateLock, as a host's state call on another thread does.
class PresetManager
{
public:
    explicit PresetManager (QuorvaleFXProcessor& owner);

    // Rebuilds the list from the factory bank and the user preset folder.
    void scanPresets();

    // Loads presets[index] onto the default state; an index outside the list,
    // or a document that no longer reads, changes nothing.
    void loadPreset (int index);
    void applyPresetXml (const juce::XmlElement& root);

    // Loads the next (+1) or previous (-1) entry, wrapping round the list.
    void stepPreset (int direction);

    juce::String getCurrentPresetName() const;
    int getCurrentPresetIndex() const;

    // Writes the current settings as a user preset file and rescans. False
    // when the trimmed name is empty or the file could not be written; then
    // nothing changes and getLastSaveFailure tells why.
    bool savePreset (const juce::String& name, const juce::String& category);
    PresetSaveFailure getLastSaveFailure() const noexcept { return lastSaveFailure; }

    void copyCurrentToOther();
    void toggleAB();

    // Fields in this order; the editor reads presets and isB directly, holding
    // the processor's stateLock.
private:
    QuorvaleFXProcessor& processor;

public:
    juce::Array<PresetEntry> presets;

private:
    juce::ValueTree otherState;
    juce::String lastLoadedName;

public:
    bool isB = false; // true while compare state B is live

private:
    // The list entry whose settings a state holds: set when an entry is loaded
    // from the list or saved, for the tree that this installed, and carried
    // through the A/B store. While that tree is live and its name current,
    // the entry keeps its own index even if an earlier entry has the same
    // name; a state from anywhere else falls back to the first-name rule.
    struct LoadedEntry
    {
        juce::ValueTree state;
        bool isFactory = false;
        juce::String name;
        juce::File file;
    };

    LoadedEntry loaded, otherLoaded;
    PresetSaveFailure lastSaveFailure = PresetSaveFailure::none;

    bool isWetOnlyLocked() const;
    void keepLockedWetOnly (juce::ValueTree& newState, bool locked) const;
    LoadedEntry loadedEntryFor (const juce::ValueTree& copyOfLiveState) const;
    PresetSaveFailure writeUserPreset (const juce::String& trimmed, const juce::String& category, juce::File& file);

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
