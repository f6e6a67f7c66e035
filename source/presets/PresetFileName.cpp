/*
 * Measures text in UTF-8 bytes or UTF-16 units, one code point at a time, and cuts stems to fit.
 */
#include "PresetFileName.h"

#include "PresetDocument.h"

namespace PresetFileName
{
namespace
{
int unitsOf (juce::juce_wchar c, Units units)
{
    if (units == Units::utf16Units)
        return c >= 0x10000 ? 2 : 1;

    return (int) juce::CharPointer_UTF8::getBytesRequiredFor (c);
}
} // namespace

int lengthIn (const juce::String& text, Units units)
{
    int length = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        length += unitsOf (p.getAndAdvance(), units);

    return length;
}

juce::String fitStem (const juce::String& stem, Units units)
{
    const auto longestSuffix = " " + juce::String (maxNumber) + PresetDocument::fileExtension;
    // " 999.qvlp" is 9 units in either encoding, so the budget is 255 - 9 = 246.
    const auto budget = maxLength - lengthIn (longestSuffix, units);

    // Whole code points only: a UTF-8 sequence or a surrogate pair is kept or
    // dropped as one.
    int used = 0;
    int characters = 0;
    for (auto p = stem.getCharPointer(); !p.isEmpty(); ++characters)
    {
        used += unitsOf (p.getAndAdvance(), units);
        // Keeps the characters before the one that crossed the budget.
        if (used > budget)
            return stem.substring (0, characters);
    }

    return stem;
}
} // namespace PresetFileName
