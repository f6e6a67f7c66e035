#include "PresetDocument.h"
#include "PresetFile.h"
#include "PresetManager.h"
#include "engine/PluginProcessor.h"
#include "engine/StateTree.h"

void PresetManager::loadPreset (int index)
{
    const juce::ScopedLock stateGuard (processor.stateLock);
    if (!juce::isPositiveAndBelow (index, presets.size()))
        return;

    // Parsed again on every load: a user file is read from disk now, so an
    // edit since the last scan is picked up.
    const auto entry = presets[index];
    const auto root = entry.isFactory
                          ? PresetFile::parseText (entry.xmlText.toRawUTF8(), entry.xmlText.getNumBytesAsUTF8())
                          : PresetFile::parse (entry.file);
    if (root == nullptr)
        return;

    applyPresetXml (*root);
    loaded = {processor.apvts.state, entry.isFactory, entry.name, entry.file};
}

void PresetManager::applyPresetXml (const juce::XmlElement& root)
{
    const juce::ScopedLock stateGuard (processor.stateLock);
    // Starting from the defaults makes every parameter the preset leaves out
    // return to its default.
    auto newState = processor.defaultState.createCopy();
    jassert (newState.isValid());

    for (const auto* param : root.getChildIterator())
    {
        if (!PresetDocument::isParamElement (*param))
            continue;

        const auto id = param->getStringAttribute ("id");
        if (id.isEmpty())
            continue;

        // A non-finite value skips the element, so that parameter keeps the
        // default (or an earlier element's value).
        if (const auto value = PresetDocument::readValue (*param))
            setParamInTree (newState, id, *value);
    }

    keepLockedWetOnly (newState, isWetOnlyLocked());
    newState.setProperty ("stateVersion", 2, nullptr);

    const auto name = root.getStringAttribute ("name");
    newState.setProperty ("presetName", name, nullptr);
    lastLoadedName = name;

    processor.apvts.replaceState (newState);
}

void PresetManager::stepPreset (int direction)
{
    const juce::ScopedLock stateGuard (processor.stateLock);
    const auto count = presets.size();
    if (count == 0)
        return;

    const auto current = getCurrentPresetIndex();
    if (current < 0)
        loadPreset (direction > 0 ? 0 : count - 1);
    else
        loadPreset ((current + count + direction) % count);
}
