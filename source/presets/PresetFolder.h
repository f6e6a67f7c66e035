#pragma once

#include <juce_core/juce_core.h>

// The user preset folder inside the user's application-data folder. Only
// builds the path; nothing is created.
juce::File getUserPresetFolder();

// The file that a user preset of this category and (already trimmed) name is
// saved to: category, "_", name made a legal file name, cut to 128 characters,
// plus ".qvlp". The result is always a direct child of folder, whatever the
// texts hold, or an empty File if no such name could be formed.
juce::File getUserPresetFile (const juce::File& folder, const juce::String& category, const juce::String& name);
