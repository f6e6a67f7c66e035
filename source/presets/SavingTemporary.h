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

// A new, empty temporary in folder, under a name that no file had: short
// and fixed in length, so it fits wherever a preset's file name fits. It is
// created only where nothing is, so that two savers, even processes started
// at the same instant with the same random state, never write into one
// file. An empty File when none can be created there.
juce::File createIn (const juce::File& folder);

// True for exactly the names that createIn makes.
bool isTemporaryName (const juce::String& fileName);

// Deletes the temporaries in folder (not in subfolders) last modified more
// than staleAge before now; nothing else is touched.
void removeStale (const juce::File& folder, juce::Time now);
} // namespace SavingTemporary
