#include "RplsKernel.h"

#include "../KernelCommon.h"

#include <cmath>

void rpls::EchoLine::setMaximumDelay (int maximumDelaySamples)
{
    // Room for the four interpolation points behind the longest delay.
    const auto size = juce::nextPowerOfTwo (juce::jmax (4, maximumDelaySamples + 4));
    buffer.assign ((size_t) size, 0.0f);
    mask = size - 1;
    newest = 0;
}

void prepareRpls (RplsState& state, double sampleRate, int /*maximumBlockSize*/)
{
    state.sampleRate = sampleRate;
    state.ringLength = (int32_t) (sampleRate * 4.6);

    state.delayLine.setMaximumDelay (juce::jmax (0, state.ringLength));

    const auto highpass = juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, 60.0f, 0.707f);
    const auto lowpass = juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, 11000.0f, 0.707f);
    for (int tap = 0; tap < 2; ++tap)
    {
        state.highpass[tap].setCoefficients (*highpass);
        state.lowpass[tap].setCoefficients (*lowpass);
        state.highpass[tap].reset();
        state.lowpass[tap].reset();
    }

    state.lfoPhase1 = 0.0;
    state.lfoPhase2 = 0.5;
    state.lastFeedback = 0.0f;
    state.displayCounter = 0;

    state.inputGain.reset (sampleRate, 0.03);
    state.inputGain.setCurrentAndTargetValue (1.0f);

    state.visualizer.resetBins (state.ringLength);
}

void resetRpls (RplsState& state) noexcept
{
    // The oscillators, the display position, the filters and the input fade
    // carry on: a clear empties the echoes, not the sweep. Only a filter whose
    // state is no longer a number starts again from silence.
    state.delayLine.clear();
    state.lastFeedback = 0.0f;
    for (int tap = 0; tap < 2; ++tap)
    {
        state.highpass[tap].resetIfNotFinite();
        state.lowpass[tap].resetIfNotFinite();
    }
    state.visualizer.clearBins();
}

namespace
{
// The two taps side by side, tap 1 in lane 0 and tap 2 in lane 1 (lanes 2
// and 3 repeat them), so that one instruction does the work of both while
// each lane computes exactly what the single-tap expression would.
#if defined(__GNUC__) || defined(__clang__)
using TapPair = float __attribute__ ((vector_size (16)));
using SweepPair = double __attribute__ ((vector_size (16)));

inline TapPair makeTapPair (float tap1, float tap2) noexcept { return TapPair{tap1, tap2, tap1, tap2}; }
inline SweepPair makeSweepPair (double tap1, double tap2) noexcept { return SweepPair{tap1, tap2}; }
#else
template <typename Type, int numLanes>
struct Lanes
{
    Type operator[] (int lane) const noexcept { return v[lane]; }

    template <typename Op>
    friend Lanes combine (Lanes x, Lanes y, Op op) noexcept
    {
        for (int lane = 0; lane < numLanes; ++lane)
            x.v[lane] = op (x.v[lane], y.v[lane]);
        return x;
    }

    friend Lanes operator+ (Lanes x, Lanes y) noexcept
    {
        return combine (x, y, [] (Type p, Type q) { return p + q; });
    }
    friend Lanes operator- (Lanes x, Lanes y) noexcept
    {
        return combine (x, y, [] (Type p, Type q) { return p - q; });
    }
    friend Lanes operator* (Lanes x, Lanes y) noexcept
    {
        return combine (x, y, [] (Type p, Type q) { return p * q; });
    }
    friend Lanes operator/ (Lanes x, Lanes y) noexcept
    {
        return combine (x, y, [] (Type p, Type q) { return p / q; });
    }
    friend Lanes operator- (Lanes x) noexcept
    {
        return combine (x, x, [] (Type p, Type) { return -p; });
    }

    Type v[numLanes];
};

using TapPair = Lanes<float, 4>;
using SweepPair = Lanes<double, 2>;

inline TapPair makeTapPair (float tap1, float tap2) noexcept { return TapPair{{tap1, tap2, tap1, tap2}}; }
inline SweepPair makeSweepPair (double tap1, double tap2) noexcept { return SweepPair{{tap1, tap2}}; }
#endif

inline TapPair splat (float value) noexcept { return makeTapPair (value, value); }

// One coefficient set of TapFilter per lane, run in JUCE's transposed direct
// form II with its order of operations.
struct TapFilterPair
{
    TapFilterPair (const rpls::TapFilter& tap1, const rpls::TapFilter& tap2) noexcept
        : b0 (makeTapPair (tap1.b0, tap2.b0))
        , b1 (makeTapPair (tap1.b1, tap2.b1))
        , b2 (makeTapPair (tap1.b2, tap2.b2))
        , a1 (makeTapPair (tap1.a1, tap2.a1))
        , a2 (makeTapPair (tap1.a2, tap2.a2))
        , s1 (makeTapPair (tap1.s1, tap2.s1))
        , s2 (makeTapPair (tap1.s2, tap2.s2))
    {
    }

    TapPair process (TapPair sample) noexcept
    {
        const auto output = (b0 * sample) + s1;
        s1 = (b1 * sample) - (a1 * output) + s2;
        s2 = (b2 * sample) - (a2 * output);
        return output;
    }

    void storeState (rpls::TapFilter& tap1, rpls::TapFilter& tap2) const noexcept
    {
        tap1.s1 = s1[0];
        tap1.s2 = s2[0];
        tap2.s1 = s1[1];
        tap2.s2 = s2[1];
    }

    const TapPair b0, b1, b2, a1, a2;
    TapPair s1, s2;
};

// Both taps of the line at their delays (each between 1 and the maximum),
// with third-order Lagrange interpolation as JUCE's DelayLine does it.
inline TapPair readTaps (const rpls::EchoLine& line, float delay1, float delay2) noexcept
{
    // As JUCE does: centre the four points around the read position.
    const auto whole1 = (int) delay1;
    const auto whole2 = (int) delay2;
    const auto frac = makeTapPair (delay1 - (float) whole1, delay2 - (float) whole2) + splat (1.0f);
    const auto age1 = whole1 - 1;
    const auto age2 = whole2 - 1;

    const auto value1 = makeTapPair (line.sampleAt (age1), line.sampleAt (age2));
    const auto value2 = makeTapPair (line.sampleAt (age1 + 1), line.sampleAt (age2 + 1));
    const auto value3 = makeTapPair (line.sampleAt (age1 + 2), line.sampleAt (age2 + 2));
    const auto value4 = makeTapPair (line.sampleAt (age1 + 3), line.sampleAt (age2 + 3));

    const auto d1 = frac - splat (1.f);
    const auto d2 = frac - splat (2.f);
    const auto d3 = frac - splat (3.f);

    const auto c1 = -d1 * d2 * d3 / splat (6.f);
    const auto c2 = d2 * d3 * splat (0.5f);
    const auto c3 = -d1 * d3 * splat (0.5f);
    const auto c4 = d1 * d2 / splat (6.f);

    return value1 * c1 + frac * (value2 * c2 + value3 * c3 + value4 * c4);
}

constexpr double twoPi = 6.283185307179586;

// The larger of a bin's peak and a magnitude, keeping the peak on a tie or a
// magnitude that is not a number, exactly as updatePeakBin does.
inline float keepPeak (float peak, float sample) noexcept
{
    const auto magnitude = sample < 0.0f ? -sample : sample;
    return peak < magnitude ? magnitude : peak;
}

// The peak of a run of samples in four independent chains: a maximum does
// not depend on the order it is taken in, so this ends where one chain would.
inline float runPeak (float peak, const float* samples, int count) noexcept
{
    float m[4] = {peak, peak, peak, peak};
    int k = 0;
    for (; k + 4 <= count; k += 4)
        for (int lane = 0; lane < 4; ++lane)
            m[lane] = keepPeak (m[lane], samples[k + lane]);
    for (; k < count; ++k)
        m[0] = keepPeak (m[0], samples[k]);

    const auto m01 = m[0] < m[1] ? m[1] : m[0];
    const auto m23 = m[2] < m[3] ? m[3] : m[2];
    return m01 < m23 ? m23 : m01;
}

// Shows samples written at consecutive positions from `position`, wrapping at
// ringLength, as updatePeakBin would one by one, a bin's worth at a time.
void showWrittenRun (VisualizerState& visualizer, int position, int ringLength, const float* samples,
                     int count) noexcept
{
    int done = 0;
    while (done < count)
    {
        if (position < visualizer.binFirst || position >= visualizer.binEnd)
            visualizer.moveToBinOf (position);

        auto run = (int64_t) count - done;
        run = juce::jmin (run, (int64_t) visualizer.binEnd - position, (int64_t) ringLength - position);
        visualizer.binPeak = runPeak (visualizer.binPeak, samples + done, (int) run);

        done += (int) run;
        position += (int) run;
        if (position >= ringLength)
            position = 0;
    }
}
} // namespace

void processRpls (RplsState& state, juce::AudioBuffer<float>& buffer) noexcept
{
    const kernel::BlockChannels io (buffer);
    if (io.numChannels < 1)
        return;

    const auto b = state.on ? state.blend : 0.0f;
    const auto dryGain = 1.0f - b;
    const auto increment = (double) state.modRate / state.sampleRate;
    const auto ringLength = state.ringLength;
    const auto minDelay = 8.0f;
    const auto maxDelay = (float) (ringLength - 8);
    const auto depth = state.modDepthSamples;
    const auto baseDelay = state.delaySamples;
    const auto feedback = state.feedback;
    const auto a = (1.0f - state.width) * 0.5f;
    const auto c = (1.0f + state.width) * 0.5f;

    // cos (2 pi phase) of each oscillator, its phase advancing by a fixed
    // increment per sample. The exact cosine seeds it once per block; from
    // there a rotation follows it, within about 1e-12 over the longest block,
    // far below the single precision the delay is taken in.
    const auto step = twoPi * increment;
    const auto cosStep = makeSweepPair (std::cos (step), std::cos (step));
    const auto sinStep = makeSweepPair (std::sin (step), std::sin (step));
    auto sweepCos = makeSweepPair (std::cos (twoPi * state.lfoPhase1), std::cos (twoPi * state.lfoPhase2));
    auto sweepSin = makeSweepPair (std::sin (twoPi * state.lfoPhase1), std::sin (twoPi * state.lfoPhase2));

    auto& line = state.delayLine;
    auto& visualizer = state.visualizer;
    auto& inputGain = state.inputGain;
    TapFilterPair highpass (state.highpass[0], state.highpass[1]);
    TapFilterPair lowpass (state.lowpass[0], state.lowpass[1]);
    auto phase1 = state.lfoPhase1;
    auto phase2 = state.lfoPhase2;
    auto lastFeedback = state.lastFeedback;
    auto displayCounter = state.displayCounter;
    auto d1 = baseDelay;
    auto sumOfSquares = 0.0f;

    // Written so that a delay that is not a number lands on the short end
    // instead of reaching the delay line's index arithmetic.
    const auto clampDelay = [minDelay, maxDelay] (float d) noexcept
    { return d >= minDelay ? (d < maxDelay ? d : maxDelay) : minDelay; };

    // The faded mono input of each run is gathered first, and what the run
    // writes into the line shown afterwards, so that the sample loop carries
    // only the echo's own work.
    constexpr int runLength = 256;
    float input[runLength];
    float written[runLength];

    for (int start = 0; start < io.numSamples; start += runLength)
    {
        const auto count = juce::jmin (runLength, io.numSamples - start);
        const auto firstPosition = displayCounter;
        const auto* inL = io.left + start;
        const auto* inR = io.right + start;

        if (inputGain.isSmoothing())
        {
            for (int j = 0; j < count; ++j)
                input[j] = (inL[j] + inR[j]) * 0.5f * inputGain.getNextValue();
        }
        else
        {
            const auto g = inputGain.getTargetValue();
            for (int j = 0; j < count; ++j)
                input[j] = (inL[j] + inR[j]) * 0.5f * g;
        }

        for (int j = 0; j < count; ++j)
        {
            const auto i = start + j;
            const auto left = io.left[i];
            const auto right = io.right[i];
            const auto x = input[j] + feedback * lastFeedback;

            line.push (x);
            written[j] = x;
            if (++displayCounter >= ringLength)
                displayCounter = 0;

            phase1 += increment;
            phase2 += increment;
            if (phase1 >= 1.0)
                phase1 -= 1.0;
            if (phase2 >= 1.0)
                phase2 -= 1.0;

            const auto nextCos = sweepCos * cosStep - sweepSin * sinStep;
            sweepSin = sweepSin * cosStep + sweepCos * sinStep;
            sweepCos = nextCos;

            d1 = clampDelay ((float) sweepCos[0] * depth + baseDelay);
            const auto d2 = clampDelay ((float) sweepCos[1] * depth + baseDelay);

            const auto k = lowpass.process (highpass.process (readTaps (line, d1, d2)));
            const auto k1 = k[0];
            const auto k2 = k[1];

            lastFeedback = kernel::clampFloat ((k1 + k2) * 0.5f, -0.9f, 0.9f);

            const auto wetLeft = a * k2 + c * k1;
            const auto wetRight = a * k1 + c * k2;

            io.write (i, wetLeft * b + left * dryGain, wetRight * b + right * dryGain);
            sumOfSquares += wetLeft * wetLeft + wetRight * wetRight;
        }

        showWrittenRun (visualizer, firstPosition, ringLength, written, count);
    }

    highpass.storeState (state.highpass[0], state.highpass[1]);
    lowpass.storeState (state.lowpass[0], state.lowpass[1]);
    state.lfoPhase1 = phase1;
    state.lfoPhase2 = phase2;
    state.lastFeedback = lastFeedback;
    state.displayCounter = displayCounter;

    const auto length = (float) ringLength;
    visualizer.writePosition.store ((float) displayCounter / length, std::memory_order_relaxed);

    auto behind = (float) displayCounter - d1;
    if (behind < 0.0f)
    {
        // One step for any clamped delay; fmod keeps an unclamped one bounded.
        behind = std::fmod (behind, length);
        if (behind < 0.0f)
            behind += length;
    }
    visualizer.setMarker (0, behind / length);
    for (int m = 1; m < VisualizerState::numMarkers; ++m)
        visualizer.setMarker (m, -1.0f);

    visualizer.updateActivity (sumOfSquares, io.numSamples);
}
