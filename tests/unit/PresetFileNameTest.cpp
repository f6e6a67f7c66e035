/*
 * Checks the preset file-name length rules. lengthIn counts a string in UTF-8 bytes or in UTF-16
 * units. fitStem shortens a stem so that even its longest numbered name, the stem plus "
 * 999.qvlp", stays within maxLength in the chosen units. The cases check that the cut falls on
 * whole characters, keeps a prefix of the stem, and goes no further than needed.
 */
#include "presets/PresetFileName.h"

#include <gtest/gtest.h>

namespace
{
using PresetFileName::Units;

// Builds test stems by repeating one character given as UTF-8 bytes, so the byte and unit counts
// per character are known.
juce::String repeated (const char* utf8, int count)
{
    return juce::String::repeatedString (juce::String::fromUTF8 (utf8), count);
}

// The longest file name that the next-free-name rule makes from a stem.
juce::String longestName (const juce::String& stem) { return stem + " 999.qvlp"; }
} // namespace

TEST (PresetFileName, LengthsCountWhatEachFileSystemCounts)
{
    const auto mixed = juce::String::fromUTF8 ("a\xc3\xa9\xe9\x9c\xa7\xf0\x9f\x8c\xb2"); // 1-, 2-, 3- and 4-byte
    // Ten bytes is 1+2+3+4. Only the 4-byte character takes two UTF-16 units, so the four
    // characters count as 1+1+1+2 = 5 units.
    EXPECT_EQ (PresetFileName::lengthIn (mixed, Units::utf8Bytes), 10);
    EXPECT_EQ (PresetFileName::lengthIn (mixed, Units::utf16Units), 5);
    EXPECT_EQ (PresetFileName::lengthIn ({}, Units::utf8Bytes), 0);
}

TEST (PresetFileName, StemsAreCutOnCharacterBoundariesToLeaveRoomForTheNumber)
{
    struct Case
    {
        const char* what;
        juce::String stem;
        Units units;
        int expectedCharacters;
    };
    // The 9 characters of " 999.qvlp" leave 246 for the stem. Since 246 ASCII characters fit and
    // 247 do not, the limit is 255 in both units. The 3-byte stem keeps 82 characters in UTF-8
    // (246 bytes) and all 200 in UTF-16.
    const auto ascii = juce::String::repeatedString ("x", 300);
    const auto cjk = repeated ("\xe9\x9c\xa7", 200);
    const auto emoji = repeated ("\xf0\x9f\x8c\xb2", 200);
    const auto oddEmoji = "a" + emoji; // a cut at 246 units or bytes would split a character
    const auto accented = repeated ("\xc3\xa9", 200);
    // Emoji: 61 × 4 = 244 bytes fits and 62 would be 248; in UTF-16, 123 × 2 = 246. With the
    // leading "a": 1 + 61 × 4 = 245 bytes gives 62 characters, and 1 + 122 × 2 = 245 units gives
    // 123. The 2-byte stem keeps 123 characters in UTF-8 and all 200 in UTF-16.
    const Case cases[] = {
        {"short", "Ambient_Night Pad", Units::utf8Bytes, 17},
        {"short", "Ambient_Night Pad", Units::utf16Units, 17},
        {"ascii", ascii, Units::utf8Bytes, 246},
        {"ascii", ascii, Units::utf16Units, 246},
        {"cjk", cjk, Units::utf8Bytes, 82},
        {"cjk", cjk, Units::utf16Units, 200},
        {"emoji", emoji, Units::utf8Bytes, 61},
        {"emoji", emoji, Units::utf16Units, 123},
        {"odd emoji", oddEmoji, Units::utf8Bytes, 62},
        {"odd emoji", oddEmoji, Units::utf16Units, 123},
        {"accented", accented, Units::utf8Bytes, 123},
        {"accented", accented, Units::utf16Units, 200},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.what) + (c.units == Units::utf8Bytes ? " in UTF-8" : " in UTF-16"));
        const auto cut = PresetFileName::fitStem (c.stem, c.units);

        // length() counts characters, not bytes or units, which is why the emoji cases expect 61
        // and 123.
        EXPECT_EQ (cut.length(), c.expectedCharacters);
        EXPECT_TRUE (c.stem.startsWith (cut));
        EXPECT_LE (PresetFileName::lengthIn (longestName (cut), c.units), PresetFileName::maxLength);
        if (cut != c.stem) // cut no further than needed
        {
            // Keeping one more character must overflow the limit; otherwise the cut went further
            // than the limit forced.
            EXPECT_GT (PresetFileName::lengthIn (longestName (c.stem.substring (0, cut.length() + 1)), c.units),
                       PresetFileName::maxLength);
        }
    }
}
