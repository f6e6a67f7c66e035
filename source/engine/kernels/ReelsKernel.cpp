#include "ReelsKernel.h"

#include "../KernelCommon.h"
#include "MarkerDisplay.h"
#include "StereoRing.h"

#include <cstring>

namespace
{
constexpr double twoPi = 6.283185307179586;

// Samples are read one by one (the head depends on the previous step), then
// saturated, widened and mixed a chunk at a time so those loops vectorise.
constexpr int chunkSize = 64;

constexpr double lagDepthGlideSeconds = 0.5;

// The oscillators' angular speeds: 2 pi x 0.7 Hz (wow) and 2 pi x 7.5 Hz (flutter).
constexpr double wowRadiansPerSecond = 4.39822971502571;
constexpr double flutterRadiansPerSecond = 47.12388980384689;

// The lag of a depth-d oscillator is d x scale x (1 - cos (phase)); it changes
// by at most d x 0.04 (wow) or d x 0.015 (flutter) samples per sample, the
// pitch wobble. Full wow lags up to 0.08 / (2 pi 0.7) = 18.2 ms behind the
// head, full flutter 0.6 ms.
struct LagScales
{
    explicit LagScales (double sampleRate) noexcept
        : wow (0.04 * sampleRate / wowRadiansPerSecond), flutter (0.015 * sampleRate / flutterRadiansPerSecond)
    {
    }

    double wow;
    double flutter;
};

inline double foldHead (double position, double len) noexcept
{
    while (position >= len)
        position -= len;
    while (position < 0.0)
        position += len;
    return position;
}

inline int32_t bitsOf (float value) noexcept
{
    int32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

inline float fromBits (int32_t bits) noexcept
{
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

// e^y for y in [0, 30]: y = n ln 2 + r with a degree-7 polynomial for e^r.
inline float expNonNegative (float y) noexcept
{
    const auto n = (int32_t) (y * 1.44269504088896341f + 0.5f);
    const auto nf = (float) n;
    const auto r = (y - nf * 0.693359375f) + nf * 2.12194440e-4f;
    const auto p = ((((((1.9875691500e-4f * r + 1.3981999507e-3f) * r + 8.3334519073e-3f) * r + 4.1665795894e-2f) * r +
                      1.6666665459e-1f) *
                         r +
                     5.0000001201e-1f) *
                        r * r +
                    r) +
                   1.0f;
    return p * fromBits ((n + 127) << 23);
}

// tanh within about two ulp of the library's: an odd polynomial up to 0.625,
// 1 - 2 / (e^2|x| + 1) above. Both are computed and one is picked by its bits,
// and the exponent is limited on the bits too (positive floats order like
// their bit patterns), so a loop of it vectorises instead of calling the
// library twice per sample. Beyond |x| = 15 tanh is 1 in single precision.
inline float tanhApprox (float x) noexcept
{
    const auto z = x * x;
    const auto small =
        ((((-5.70498872745e-3f * z + 2.06390887954e-2f) * z - 5.37397155531e-2f) * z + 1.33314422036e-1f) * z -
         3.33332819422e-1f) *
            z * x +
        x;
    const auto a = std::abs (x);
    const auto y = fromBits (std::min (bitsOf (2.0f * a), bitsOf (30.0f)));
    const auto large = std::copysign (1.0f - 2.0f / (expNonNegative (y) + 1.0f), x);
    const auto useLarge = -(int32_t) (a > 0.625f);
    return fromBits ((bitsOf (large) & useLarge) | (bitsOf (small) & ~useLarge));
}
} // namespace

void prepareReels (ReelsState& state, double sampleRate, int /*maximumBlockSize*/)
{
    state.sampleRate = sampleRate;
    prepareStereoRing (state.ring, state.ringLength, state.writeIndex, state.visualizer, 6.0, sampleRate);
    state.readHead = 0.0;
    state.wowPhase = 0.0;
    state.flutterPhase = 0.0;
    state.wowLagDepth.reset (sampleRate, lagDepthGlideSeconds);
    state.flutterLagDepth.reset (sampleRate, lagDepthGlideSeconds);
    state.lagDepthsPending = true;
}

void resetReels (ReelsState& state) noexcept
{
    clearStereoRing (state.ring, state.writeIndex, state.visualizer);
    state.readHead = 0.0;
}

void processReels (ReelsState& state, juce::AudioBuffer<float>& buffer) noexcept
{
    const kernel::BlockChannels io (buffer);
    const auto ringLength = state.ringLength;
    if (io.numChannels < 1 || ringLength < 1)
        return;

    auto* ringL = state.ring.getWritePointer (0);
    auto* ringR = state.ring.getWritePointer (1);
    auto& visualizer = state.visualizer;

    const auto wowIncrement = wowRadiansPerSecond / state.sampleRate;
    const auto flutterIncrement = flutterRadiansPerSecond / state.sampleRate;
    const LagScales lagScales (state.sampleRate);
    const auto saturate = state.saturation > 0.001f;
    const auto k = state.saturation * 4.0f + 1.0f;
    const auto tanhK = std::tanh (k);
    const auto speed = (double) state.speed;
    const auto len = (double) ringLength;
    const auto frozen = state.frozen;
    const auto blend = state.blend;
    const auto width = state.width;

    auto& wowLagDepth = state.wowLagDepth;
    auto& flutterLagDepth = state.flutterLagDepth;
    auto wowLag = lagScales.wow * (double) wowLagDepth.getCurrentValue();
    auto flutterLag = lagScales.flutter * (double) flutterLagDepth.getCurrentValue();
    auto lagBehindHead =
        wowLag * (1.0 - std::cos (state.wowPhase)) + flutterLag * (1.0 - std::cos (state.flutterPhase));

    auto writeIndex = state.writeIndex;
    auto sumOfSquares = 0.0f;
    const auto record = [&] (float inL, float inR) noexcept
    { recordStereoFrame (ringL, ringR, writeIndex, ringLength, inL, inR, visualizer); };

    if (!state.on)
    {
        if (!frozen)
            for (int i = 0; i < io.numSamples; ++i)
                record (io.left[i], io.right[i]);
    }
    else
    {
        if (state.lagDepthsPending)
        {
            wowLagDepth.setCurrentAndTargetValue (state.wow);
            flutterLagDepth.setCurrentAndTargetValue (state.flutter);
            state.lagDepthsPending = false;
        }
        else
        {
            wowLagDepth.setTargetValue (state.wow);
            flutterLagDepth.setTargetValue (state.flutter);
        }

        const auto gliding = wowLagDepth.isSmoothing() || flutterLagDepth.isSmoothing();
        wowLag = lagScales.wow * (double) wowLagDepth.getCurrentValue();
        flutterLag = lagScales.flutter * (double) flutterLagDepth.getCurrentValue();

        // The oscillators turn by a fixed angle per sample: a rotation started
        // from the exact sines once per block replaces two sines per sample.
        const auto wowStepSin = std::sin (wowIncrement);
        const auto wowStepCos = std::cos (wowIncrement);
        const auto flutterStepSin = std::sin (flutterIncrement);
        const auto flutterStepCos = std::cos (flutterIncrement);

        auto readHead = state.readHead;
        auto wowPhase = state.wowPhase;
        auto flutterPhase = state.flutterPhase;
        auto wowSin = std::sin (wowPhase);
        auto wowCos = std::cos (wowPhase);
        auto flutterSin = std::sin (flutterPhase);
        auto flutterCos = std::cos (flutterPhase);
        float sumsOfSquares[4]{};

        for (int chunkStart = 0; chunkStart < io.numSamples; chunkStart += chunkSize)
        {
            const auto count = std::min (chunkSize, io.numSamples - chunkStart);
            const auto* inL = io.left + chunkStart;
            const auto* inR = io.right + chunkStart;
            float wetL[chunkSize];
            float wetR[chunkSize];

            for (int m = 0; m < count; ++m)
            {
                if (!frozen)
                    record (inL[m], inR[m]);

                wowPhase += wowIncrement;
                if (wowPhase > twoPi)
                    wowPhase -= twoPi;
                flutterPhase += flutterIncrement;
                if (flutterPhase > twoPi)
                    flutterPhase -= twoPi;

                const auto nextWowSin = wowSin * wowStepCos + wowCos * wowStepSin;
                wowCos = wowCos * wowStepCos - wowSin * wowStepSin;
                wowSin = nextWowSin;
                const auto nextFlutterSin = flutterSin * flutterStepCos + flutterCos * flutterStepSin;
                flutterCos = flutterCos * flutterStepCos - flutterSin * flutterStepSin;
                flutterSin = nextFlutterSin;

                if (gliding)
                {
                    wowLag = lagScales.wow * (double) wowLagDepth.getNextValue();
                    flutterLag = lagScales.flutter * (double) flutterLagDepth.getNextValue();
                }

                lagBehindHead = wowLag * (1.0 - wowCos) + flutterLag * (1.0 - flutterCos);
                const auto position = foldHead (readHead - lagBehindHead, len);
                wetL[m] = kernel::readInterpolated (ringL, ringLength, position);
                wetR[m] = kernel::readInterpolated (ringR, ringLength, position);

                readHead = foldHead (readHead + speed, len);
            }

            if (saturate)
            {
                // Divided by tanh (k) so a full-scale sample stays at full scale.
                for (int m = 0; m < count; ++m)
                {
                    wetL[m] = tanhApprox (k * wetL[m]) / tanhK;
                    wetR[m] = tanhApprox (k * wetR[m]) / tanhK;
                }
            }

            float outL[chunkSize];
            float outR[chunkSize];
            for (int m = 0; m < count; ++m)
            {
                const auto wet = kernel::midSideWidth (wetL[m], wetR[m], width);
                wetL[m] = wet.left;
                wetR[m] = wet.right;
                outL[m] = kernel::blendSample (inL[m], wet.left, blend);
                outR[m] = kernel::blendSample (inR[m], wet.right, blend);
            }

            // Four partial sums keep the additions independent of each other.
            for (int m = 0; m < count; ++m)
                sumsOfSquares[m & 3] += wetL[m] * wetL[m] + wetR[m] * wetR[m];

            std::copy (outL, outL + count, io.left + chunkStart);
            if (io.isStereo())
                std::copy (outR, outR + count, io.right + chunkStart);
        }

        state.readHead = readHead;
        state.wowPhase = wowPhase;
        state.flutterPhase = flutterPhase;
        sumOfSquares = (sumsOfSquares[0] + sumsOfSquares[1]) + (sumsOfSquares[2] + sumsOfSquares[3]);
    }

    state.writeIndex = writeIndex;

    showWritePosition (visualizer, writeIndex, ringLength);
    // Where the tape is read, lag included.
    visualizer.setMarker (0, (float) (foldHead (state.readHead - lagBehindHead, len) / len));
    clearMarkersFrom (visualizer, 1);
    visualizer.updateActivity (sumOfSquares, io.numSamples);
}
