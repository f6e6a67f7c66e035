#pragma once

#include <cmath>

// Always-on output limiter: transparent up to -3 dBFS, then a tanh knee that
// never exceeds -0.3 dBFS. Non-finite samples become silence.
namespace safety
{
inline constexpr float limiterThreshold = 0.70794576f;
inline constexpr float limiterKnee = 1.0f - limiterThreshold;
inline constexpr float limiterHeadroom = 0.2581051f;

struct LimitedSample
{
    float value;
    bool engaged;
};

inline LimitedSample limit (float x) noexcept
{
    if (!std::isfinite (x))
        return {0.0f, true};

    const auto magnitude = std::abs (x);
    if (magnitude <= limiterThreshold)
        return {x, false};

    const auto shaped = limiterThreshold + limiterHeadroom * std::tanh ((magnitude - limiterThreshold) / limiterKnee);
    return {x < 0.0f ? -shaped : shaped, true};
}
} // namespace safety
