#pragma once

#include <juce_core/juce_core.h>

// The hidden ".saving-XXXXXXXX.tmp" files that a save writes before the
// preset takes its file name. Their extension keeps them out of the preset
// list; a save that is killed mid-write leaves one behind, which a later scan
// removes once it is clearly no save in flight any more.
namespace SavingTemporary
{
// Younger leftovers may belong to a save still running in another process.
const juce::RelativeTime staleAge = juce::RelativeTime::minutes (10);

// A name in folder that no file has yet: short and fixed in length, so it
// fits wherever a preset's file name fits.
juce::File nameIn (const juce::File& folder);

// True for exactly the names that nameIn makes.
bool isTemporaryName (const juce::String& fileName);

// Deletes the temporaries in folder (not in subfolders) last modified more
// than staleAge before now; nothing else is touched.
void removeStale (const juce::File& folder, juce::Time now);
} // namespace SavingTemporary
