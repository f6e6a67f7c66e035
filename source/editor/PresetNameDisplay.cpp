#include "PresetNameDisplay.h"

juce::String shownPresetName (const juce::String& name)
{
    const auto text = name.getCharPointer();
    if (text.lengthUpTo ((size_t) maxShownPresetNameLength + 1) <= (size_t) maxShownPresetNameLength)
        return name;

    // Trailing spaces before the ellipsis would only push it away from the word.
    const juce::String kept (text, (size_t) maxShownPresetNameLength - 1);
    return kept.trimEnd() + juce::String::charToString ((juce::juce_wchar) 0x2026);
}
