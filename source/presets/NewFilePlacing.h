#pragma once

#include <juce_core/juce_core.h>

// Gives a finished file a name at which no file exists, in one step that no
// other process can come between: if the name is taken first, nothing is
// replaced and the caller learns so. A check for a free name followed by a
// rename would let two savers each take the same free name, and the second
// would silently replace the first one's file.
enum class NewFilePlacing
{
    placed,      // source now lies at target and its old name is gone
    targetTaken, // something already lies at target; source is unchanged
    failed,      // neither, for another reason; source is unchanged
};

// Source and target must lie in one folder.
NewFilePlacing placeAtNewName (const juce::File& source, const juce::File& target);

// Creates an empty file at target only where nothing lies, in one step that
// every file system offers (an exclusive create): placed, targetTaken when
// something is there already, or failed.
NewFilePlacing createEmptyAtNewName (const juce::File& target);

// For tests only: while linkError is not 0, placeAtNewName meets a file system
// that refuses no-replace renames (EINVAL) and answers every hard link with
// linkError (EPERM on FAT, ENOSYS on some FUSE file systems, ...), so that
// its answers to them can be exercised on any disk. The plug-in never sets it.
void placeAsWithoutLinksForTesting (int linkError);
