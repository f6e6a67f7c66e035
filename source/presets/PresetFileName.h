#pragma once

#include <juce_core/juce_core.h>

// How long a preset file name may be. File systems limit a name by its
// encoded length, not by its characters: Linux and macOS take 255 UTF-8
// bytes, Windows 255 UTF-16 units. A name of three-byte or four-byte
// characters reaches those limits long before JUCE's 128-character cut does.
namespace PresetFileName
{
enum class Units
{
    utf8Bytes,
    utf16Units,
};

#if JUCE_WINDOWS
constexpr auto platformUnits = Units::utf16Units;
#else
constexpr auto platformUnits = Units::utf8Bytes;
#endif

constexpr int maxLength = 255;

// The highest number that the next-free-name rule appends (" 2" ... " 999").
constexpr int maxNumber = 999;

// The text's length as a file system of these units counts it.
int lengthIn (const juce::String& text, Units units);

// The stem cut at its end, on a character boundary, so that the longest name
// made from it, "<stem> 999" and the preset extension, fits maxLength. Every
// numbered name of one stem then keeps the whole stem.
juce::String fitStem (const juce::String& stem, Units units = platformUnits);
} // namespace PresetFileName
