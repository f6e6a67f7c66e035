#pragma once

#include "../KernelCommon.h"

// Linear interpolation of both channels of a ring at one double position,
// with the same result as kernel::readInterpolated on each channel, but with
// the index work done once and without a floor call.
inline kernel::StereoPair readStereoInterpolated (const float* left, const float* right, int len,
                                                  double position) noexcept
{
    auto i = (int) position;
    // position - floor (position): truncation rounds a negative position up.
    auto fraction = position - (double) i;
    if (fraction < 0.0)
        fraction += 1.0;
    const auto frac = (float) fraction;

    if (i < 0)
        i += len;
    if (i >= len)
        i %= len;
    const auto j = i + 1 == len ? 0 : i + 1;

    return {(1.0f - frac) * left[i] + frac * left[j], (1.0f - frac) * right[i] + frac * right[j]};
}
