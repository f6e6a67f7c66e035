#pragma once

#include <juce_core/juce_core.h>

// One row of the preset list. The list keeps no parameter values: a factory
// entry holds its document text and a user entry its file, parsed on load.
struct PresetEntry
{
    juce::String name;
    juce::String category;
    bool isFactory = false;
    juce::String xmlText;
    juce::File file;
};

// True when a sorts before b: by category order, factory before user within
// a category, then by name ignoring case.
bool comparePresetEntries (const PresetEntry& a, const PresetEntry& b);
