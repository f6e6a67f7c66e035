/*
 * Builds the category list once, on first use, and maps a category to its list position for
 * sorting.
 */
#include "PresetCategories.h"

const juce::StringArray& getPresetCategories()
{
    static const juce::StringArray categories{"Ambient", "Drums", "Vocal", "Live", "Texture", "Broken"};
    return categories;
}

int getCategoryOrder (const juce::String& category)
{
    const auto index = getPresetCategories().indexOf (category, false);
    return index >= 0 ? index : 999;
}
