#pragma once

#include <juce_core/juce_core.h>

// The six preset categories in display and sort order.
const juce::StringArray& getPresetCategories();

// Position of a category in getPresetCategories() (letter case counts), or
// 999 for any other text, so that all unknown categories sort together last.
int getCategoryOrder (const juce::String& category);
