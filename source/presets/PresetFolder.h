#pragma once

#include "PresetSaveFailure.h"

#include <juce_core/juce_core.h>

// The user preset folder inside the user's application-data folder. Only
// builds the path; nothing is created.
juce::File getUserPresetFolder();

// The file that a user preset of this category and (already trimmed) name is
// saved to: category, "_", name made a legal file name (cut to 128
// characters), cut further by PresetFileName::fitStem, plus ".qvlp". The
// result is always a direct child of folder, whatever the texts hold, or an
// empty File if no such name could be formed.
juce::File getUserPresetFile (const juce::File& folder, const juce::String& category, const juce::String& name);

struct PresetSaveTarget
{
    juce::File file;              // empty when there is none
    bool holdsThisPreset = false; // file exists and holds this same preset
};

// The file that saving this preset writes. A preset that already has a file
// of its own keeps it: the file that earlier builds saved this same preset
// to, under its legal name not yet cut by fitStem, or else the lowest-numbered
// file of the series getUserPresetFile, "<file name> 2.qvlp",
// "<file name> 3.qvlp", ... that holds this same preset, even where a lower
// name of the series is free. A preset without one takes the first name of
// the series at which nothing lies; names that hold anything else are passed
// over (a preset of another name that makes the same file name, an unreadable
// or empty file, a folder, a symbolic link even to nothing). An empty file,
// with the reason, when there is none.
PresetSaveTarget findFileForSaving (const juce::File& folder, const juce::String& category, const juce::String& name,
                                    PresetSaveFailure& failure);
