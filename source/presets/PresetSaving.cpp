/*
 * Saves the current settings as a user preset. writeUserPreset checks the trimmed name, makes sure
 * the user folder exists, builds a document from a copy of the live state and passes it to
 * writeUserPresetFile, which also reports the file it wrote. Only when that succeeds does
 * savePreset stamp the name on the live state, record the entry as loaded and rescan the list.
 */
#include "PresetDocument.h"
#include "PresetFileWriting.h"
#include "PresetManager.h"
#include "engine/PluginProcessor.h"

bool PresetManager::savePreset (const juce::String& name, const juce::String& category)
{
    const juce::ScopedLock stateGuard (processor.stateLock);
    const auto trimmed = name.trim();
    juce::File file;
    lastSaveFailure = writeUserPreset (trimmed, category, file);
    if (lastSaveFailure != PresetSaveFailure::none)
        return false;

    processor.apvts.state.setProperty ("presetName", trimmed, nullptr);
    lastLoadedName = trimmed;
    // Tying the live tree to this file lets getCurrentPresetIndex pick the saved entry even when a
    // factory preset has the same name.
    loaded = {processor.apvts.state, false, trimmed, file};
    scanPresets();
    return true;
}

PresetSaveFailure PresetManager::writeUserPreset (const juce::String& trimmed, const juce::String& category,
                                                  juce::File& file)
{
    if (trimmed.isEmpty())
        return PresetSaveFailure::emptyName;

    const auto folder = getUserPresetFolder();
    if (!folder.isDirectory() && folder.createDirectory().failed())
        return PresetSaveFailure::folderNotCreated;

    const auto document = PresetDocument::createUserDocument (trimmed, category, processor.apvts.copyState());
    return writeUserPresetFile (folder, category, trimmed, *document, file);
}
