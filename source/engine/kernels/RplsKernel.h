#pragma once

#include "../VisualizerState.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <vector>

namespace rpls
{
// One-channel delay line with third-order Lagrange interpolation, giving the
// same numbers as juce::dsp::DelayLine<float, Lagrange3rd> read at the same
// delays. Its buffer is a power of two long so that both taps read with a
// mask instead of the integer divisions of JUCE's class, and the reads are
// inline in the sample loop.
class EchoLine
{
public:
    // Allocates; message thread only.
    void setMaximumDelay (int maximumDelaySamples);
    void clear() noexcept { std::fill (buffer.begin(), buffer.end(), 0.0f); }

    void push (float sample) noexcept
    {
        newest = (newest + 1) & mask;
        buffer[(size_t) newest] = sample;
    }

    // The value pushed `delay` samples ago (fractions interpolated); the
    // caller keeps delay between 1 and the maximum.
    float read (float delay) const noexcept
    {
        auto delayInt = (int) delay;
        auto frac = delay - (float) delayInt;
        // As JUCE does: centre the four points around the read position.
        frac++;
        delayInt--;

        const auto* data = buffer.data();
        const auto base = newest - delayInt;
        const auto value1 = data[base & mask];
        const auto value2 = data[(base - 1) & mask];
        const auto value3 = data[(base - 2) & mask];
        const auto value4 = data[(base - 3) & mask];

        const auto d1 = frac - 1.f;
        const auto d2 = frac - 2.f;
        const auto d3 = frac - 3.f;

        const auto c1 = -d1 * d2 * d3 / 6.f;
        const auto c2 = d2 * d3 * 0.5f;
        const auto c3 = -d1 * d3 * 0.5f;
        const auto c4 = d1 * d2 / 6.f;

        return value1 * c1 + frac * (value2 * c2 + value3 * c3 + value4 * c4);
    }

private:
    std::vector<float> buffer;
    int mask = 0;
    int newest = 0;
};

// A second-order section in JUCE's transposed direct form II, with
// coefficients taken from JUCE's own makeHighPass/makeLowPass, so it gives
// the numbers of juce::dsp::IIR::Filter<float>, inline.
struct TapFilter
{
    void setCoefficients (const juce::dsp::IIR::Coefficients<float>& coefficients) noexcept
    {
        const auto* c = coefficients.getRawCoefficients();
        b0 = c[0];
        b1 = c[1];
        b2 = c[2];
        a1 = c[3];
        a2 = c[4];
    }

    void reset() noexcept { s1 = s2 = 0.0f; }

    float process (float sample) noexcept
    {
        const auto output = (b0 * sample) + s1;
        s1 = (b1 * sample) - (a1 * output) + s2;
        s2 = (b2 * sample) - (a2 * output);
        return output;
    }

    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
};
} // namespace rpls

// Varispeed echo: the input, mixed to mono, runs into a 4.6 second delay line
// read by two taps whose delays a cosine sweeps in opposite phase. Each tap is
// band-limited (60 Hz highpass, 11 kHz lowpass), their mean feeds back, and
// the width spreads them across the stereo field. Freezing fades the input
// out of the line while the echoes keep circulating.
struct RplsState
{
    VisualizerState visualizer;
    double sampleRate = 44100.0;

    // Delay memory in samples; also the length of the display's virtual ring.
    int32_t ringLength = 1;
    rpls::EchoLine delayLine;
    // Element 0 filters tap 1, element 1 tap 2.
    rpls::TapFilter highpass[2];
    rpls::TapFilter lowpass[2];

    bool on = true;
    bool frozen = false; // acts through inputGain, which processSlot steers
    float blend = 0.35f;
    float delaySamples = 16800.0f;   // base delay of both taps
    float feedback = 0.4f;           // 0 to 0.85
    float modRate = 0.3f;            // oscillator rate in hertz
    float modDepthSamples = 2200.0f; // oscillator depth in samples
    float width = 0.75f;

    double lfoPhase1 = 0.0;
    double lfoPhase2 = 0.5;
    float lastFeedback = 0.0f;
    int32_t displayCounter = 0;
    // Input fade: target 1 while not frozen, 0 while frozen, over 30 ms.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> inputGain;
};

void prepareRpls (RplsState& state, double sampleRate, int maximumBlockSize);
void resetRpls (RplsState& state) noexcept;
void processRpls (RplsState& state, juce::AudioBuffer<float>& buffer) noexcept;
