#pragma once

#include "PresetSaveFailure.h"

#include <juce_core/juce_core.h>

// Writes a user preset's document into folder, under the file that
// findFileForSaving picks for its category and name. Safe against crashes, a
// full disk and other processes saving into the same folder at once: the
// document is written whole to a temporary first; it then replaces the file
// only when that file holds this same preset, and otherwise takes a name at
// which no file exists, moving on to the next free name when another saver
// got there first. A document that the reader would refuse is not written at
// all. On success written is the preset's file.
PresetSaveFailure writeUserPresetFile (const juce::File& folder, const juce::String& category, const juce::String& name,
                                       const juce::XmlElement& document, juce::File& written);
