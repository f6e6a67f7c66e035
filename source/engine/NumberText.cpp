/*
 * Parses numbers and switches stored as text, first walking the text to reject overlong input or
 * exponents with too many digits, then using JUCE's own conversion. readFinite also turns
 * non-finite results and unsupported var types into nothing.
 */
#include "NumberText.h"

#include <cmath>

namespace NumberText
{
std::optional<double> read (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.length() > maxLength)
        return std::nullopt;

    // Walk the number's syntax as JUCE does, to count the exponent digits.
    auto p = trimmed.getCharPointer();
    if (*p == '-' || *p == '+')
        ++p;

    // A second point ends the mantissa, as it does in the JUCE parse.
    for (bool point = false; p.isDigit() || (*p == '.' && !point); ++p)
        point = point || *p == '.';

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '-' || *p == '+')
            ++p;

        // Leading exponent zeros are not counted, so "1e00005" has one digit and still reads.
        while (*p == '0')
            ++p;

        int digits = 0;
        // For example, "1e99999" has five digits and gives nothing.
        for (; p.isDigit(); ++p)
            if (++digits > maxExponentDigits)
                return std::nullopt;
    }

    return trimmed.getDoubleValue();
}

std::optional<double> readFinite (const juce::var& value)
{
    std::optional<double> number;
    if (value.isString())
        number = read (value.toString());
    else if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        number = (double) value;

    if (number.has_value() && std::isfinite (*number))
        return number;

    return std::nullopt;
}

bool readSwitch (const juce::var& value)
{
    if (!value.isString())
        return (bool) value;

    const auto trimmed = value.toString().trim();
    if (trimmed.equalsIgnoreCase ("true") || trimmed.equalsIgnoreCase ("yes"))
        return true;

    // String::getIntValue accumulates in 32 unsigned bits before negating;
    // non-zero there is non-zero after the sign too.
    auto p = trimmed.getCharPointer();
    if (*p == '-')
        ++p;

    // Unsigned arithmetic wraps just as the JUCE conversion does, with no undefined overflow.
    juce::uint32 accumulated = 0;
    for (; p.isDigit(); ++p)
        accumulated = accumulated * 10u + (juce::uint32) (*p - '0');

    return accumulated != 0;
}
} // namespace NumberText
