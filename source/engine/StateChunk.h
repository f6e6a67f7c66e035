#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The plug-in's part of a host chunk, as AudioProcessor::copyXmlToBinary
// writes it: the bytes "VC2!", the XML text's length as a 32-bit
// little-endian integer, the text, a zero byte.
namespace StateChunk
{
// The state tree that a chunk holds, read as getXmlFromBinary reads it but
// through the XML gate, and made safe to install: an invalid tree when the
// chunk is not JUCE binary XML, its text is refused or does not parse, holds
// text content, or its root is not treeType (letter case ignored).
//
// In a valid tree every "value" is a number: a value that is not a number,
// or not finite, reads as 0, one beyond single-precision range as the
// largest single-precision number; of several children with the same "id"
// only the last one stays, as JUCE's own installation would use it; a
// "uiScale" that is not a finite number is removed, so it counts as absent;
// "wetOnlyLock" is a bool.
juce::ValueTree read (const void* data, int sizeInBytes, const juce::Identifier& treeType);
} // namespace StateChunk
