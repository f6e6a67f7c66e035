#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>
#include <optional>

// Reading numbers stored as text (state values, preset values, "uiScale").
// JUCE's own reader is used for every text that passes the checks here, so
// real values read exactly as they always did.
namespace NumberText
{
// Longer than any value the plug-in or JUCE ever writes (at most about 24
// characters: sign, 17 digits, point and a three-digit exponent).
constexpr int maxLength = 32;
// Doubles need at most three exponent digits; four still read safely.
constexpr int maxExponentDigits = 4;

// Single precision is what the parameters and the preset files hold; a
// finite double of larger magnitude would overflow the conversion to float.
constexpr double largestFloat = (double) std::numeric_limits<float>::max();
inline bool fitsFloat (double value) noexcept { return std::abs (value) <= largestFloat; }
inline double clampToFloatRange (double value) noexcept { return juce::jlimit (-largestFloat, largestFloat, value); }

// The value of a text as String::getDoubleValue reads it (a leading decimal
// number, 0 when there is none; "inf" and "nan" give infinity and
// not-a-number), or nothing when the text is not a number at all: longer
// than maxLength once trimmed, or with an exponent of more than
// maxExponentDigits digits.
std::optional<double> read (const juce::String& text);

// A stored property as a finite number: a number text that reads as a
// finite value, or a finite number; otherwise nothing.
std::optional<double> readFinite (const juce::var& value);

// A stored switch as var's own conversion reads it ("true", "yes" or a
// non-zero leading integer), without its integer overflow on hostile text.
bool readSwitch (const juce::var& value);
} // namespace NumberText
