#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// Small building blocks that every algorithm kernel shares: channel access,
// interpolated reads, grain windows, panning and stereo width.
namespace kernel
{
inline constexpr float pi = 3.1415927f;
inline constexpr float halfPi = 1.5707964f;

// Left is channel 0; right is channel 1, or channel 0 again for a mono block.
struct BlockChannels
{
    explicit BlockChannels (juce::AudioBuffer<float>& buffer) noexcept
        : numSamples (buffer.getNumSamples())
        , numChannels (buffer.getNumChannels())
        , left (numChannels > 0 ? buffer.getWritePointer (0) : nullptr)
        , right (numChannels > 1 ? buffer.getWritePointer (1) : left)
    {
    }

    bool isStereo() const noexcept { return numChannels > 1; }

    // Writes a result pair; the right value is dropped for a mono block.
    void write (int i, float l, float r) const noexcept
    {
        left[i] = l;
        if (numChannels > 1)
            right[i] = r;
    }

    int numSamples;
    int numChannels;
    float* left;
    float* right;
};

// Linear interpolation at a double position of a ring of length len.
inline float readInterpolated (const float* data, int len, double position) noexcept
{
    auto i = (int) position;
    if (i < 0)
        i += len;
    if (i >= len)
        i %= len;
    const auto frac = (float) (position - std::floor (position));
    const auto j = i + 1 == len ? 0 : i + 1;
    return (1.0f - frac) * data[i] + frac * data[j];
}

// Squared sine window over a grain or slice of the given length.
inline float grainWindow (float age, float length) noexcept
{
    const auto s = std::sin (pi * age / std::max (1.0f, length));
    return s * s;
}

struct PanGains
{
    float left;
    float right;
};

// Equal-power pan, 0 fully left, 1 fully right.
inline PanGains equalPowerPan (float pan) noexcept
{
    const auto angle = pan * halfPi;
    return {std::cos (angle), std::sin (angle)};
}

struct StereoPair
{
    float left;
    float right;
};

inline StereoPair midSideWidth (float left, float right, float width) noexcept
{
    const auto mid = (left + right) * 0.5f;
    const auto side = (left - right) * 0.5f * width;
    return {mid + side, mid - side};
}

// One wrap after an advance: too far up loses len, then below zero gains len.
inline double wrapOnce (double position, double len) noexcept
{
    if (position >= len)
        position -= len;
    if (position < 0.0)
        position += len;
    return position;
}

// Folds a position into [0, len) by whole turns, for a position that may have
// gone any number of turns out.
inline double wrapInto (double position, double len) noexcept
{
    while (position < 0.0)
        position += len;
    while (position >= len)
        position -= len;
    return position;
}

// Folds a position into [0, len); the common case is already inside, and a
// far-off one costs a single fmod rather than many turns.
inline double foldInto (double position, double len) noexcept
{
    if (position >= 0.0 && position < len)
        return position;

    position = std::fmod (position, len);
    if (position < 0.0)
        position += len;
    if (position >= len)
        position -= len;
    return position;
}

inline float blendSample (float input, float wet, float blend) noexcept { return (1.0f - blend) * input + blend * wet; }

inline float clampFloat (float value, float lo, float hi) noexcept
{
    return value < lo ? lo : (value > hi ? hi : value);
}
} // namespace kernel
