#pragma once

#include <cstdint>
#include <cstring>

// Hosts and plug-ins upstream do now and then send an infinite or not-a-number
// sample. One of them inside a feedback path, a ring or a filter would turn
// every later sample into NaN, and the limiter would then silence the whole
// output, dry signal included. So such samples become 0 as a block enters,
// right after the input gain (which can itself overflow a huge finite
// sample); finite samples are left exactly as they are.
namespace non_finite
{
// A float whose exponent bits are all set is infinite or not a number. Adding
// one to the exponent field carries into the sign bit only for those, which
// keeps the scan to integer and/or/add work that vectorises.
inline std::uint32_t carryOfExponent (float sample) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &sample, sizeof (bits));
    return (bits & 0x7f800000u) + 0x00800000u;
}

inline bool isNonFinite (float sample) noexcept { return (carryOfExponent (sample) & 0x80000000u) != 0; }

// True when any of the samples is infinite or not a number.
inline bool containsAny (const float* samples, int numSamples) noexcept
{
    std::uint32_t carries = 0;
    for (int i = 0; i < numSamples; ++i)
        carries |= carryOfExponent (samples[i]);
    return (carries & 0x80000000u) != 0;
}

// Sets every infinite or not-a-number sample to 0; the common all-finite block
// costs one read-only pass.
inline void replaceWithZero (float* samples, int numSamples) noexcept
{
    if (!containsAny (samples, numSamples))
        return;

    for (int i = 0; i < numSamples; ++i)
        if (isNonFinite (samples[i]))
            samples[i] = 0.0f;
}
} // namespace non_finite
