#pragma once

#include <cstdint>
#include <cstring>

// Hosts and plug-ins upstream do now and then send an infinite or not-a-number
// sample. One of them inside a feedback path, a ring or a filter would turn
// every later sample into NaN, and the limiter would then silence the whole
// output, dry signal included. So such samples become 0 as a block enters,
// right after the input gain (which can itself overflow a huge finite
// sample), and finite ones are held within a bound far above any audio;
// every sample within it is left exactly as it is.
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

// Far above any audio (+96 dBFS), yet so far below the float range that no
// sum or feedback path of the algorithms can overflow from it. A finite
// sample of 1e38 would not overflow as it enters, but in a ring it would
// overflow again each time it was played back.
constexpr float maxInputMagnitude = 65536.0f;

// Sets every infinite or not-a-number sample to 0 and holds every finite one
// within +-maxInputMagnitude. One compare of the magnitude bits finds both
// kinds (infinity and not-a-number have the largest), so the common block
// costs one read-only pass.
inline void holdWithinInputRange (float* samples, int numSamples) noexcept
{
    std::int32_t boundBits;
    std::memcpy (&boundBits, &maxInputMagnitude, sizeof (boundBits));

    // Both sides are below 2^31, so the difference is negative exactly when a
    // magnitude passes the bound; integer work only, which vectorises.
    std::int32_t over = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        std::int32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        over |= boundBits - (bits & 0x7fffffff);
    }
    if (over >= 0)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        if (isNonFinite (samples[i]))
            samples[i] = 0.0f;
        else if (samples[i] > maxInputMagnitude)
            samples[i] = maxInputMagnitude;
        else if (samples[i] < -maxInputMagnitude)
            samples[i] = -maxInputMagnitude;
    }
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
