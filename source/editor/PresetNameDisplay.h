#pragma once

#include <juce_core/juce_core.h>

// The stored preset name belongs to the project and is kept whole, however
// long a host state or a preset file made it; but laying text out costs time
// in its length, and a name of a megabyte froze the editor for seconds. So
// the editor shows, offers and lists at most this many characters, far more
// than the preset button or a menu row has room for.
constexpr int maxShownPresetNameLength = 256;

// The name itself when it fits, else its first characters (whole code points)
// with an ellipsis as the last of maxShownPresetNameLength characters. Reads
// no further into the name than the bound, so it is cheap for any length.
juce::String shownPresetName (const juce::String& name);
