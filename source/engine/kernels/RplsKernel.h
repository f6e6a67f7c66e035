#pragma once

#include "../NonFiniteSamples.h"
#include "../VisualizerState.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace rpls
{
// One-channel delay line read with third-order Lagrange interpolation (see
// processRpls), giving the same numbers as juce::dsp::DelayLine<float,
// Lagrange3rd> read at the same delays. Its buffer is a power of two long so
// that the taps read with a mask instead of the integer divisions of JUCE's
// class.
class EchoLine
{
public:
    // Allocates; message thread only.
    void setMaximumDelay (int maximumDelaySamples);
    void clear() noexcept { std::fill (buffer.begin(), buffer.end(), 0.0f); }
    void replaceNonFiniteWithZero() noexcept { non_finite::replaceWithZero (buffer.data(), (int) buffer.size()); }

    void push (float sample) noexcept
    {
        newest = (newest + 1) & mask;
        buffer[(size_t) newest] = sample;
    }

    // The sample pushed `age` pushes before the newest one; the caller keeps
    // age between 0 and the maximum delay plus 3.
    float sampleAt (int age) const noexcept { return buffer.data()[(newest - age) & mask]; }

private:
    std::vector<float> buffer;
    int mask = 0;
    int newest = 0;
};

// The coefficients and state of a second-order section in JUCE's transposed
// direct form II, with coefficients taken from JUCE's own makeHighPass/
// makeLowPass, so that it gives the numbers of juce::dsp::IIR::Filter<float>.
// processRpls runs both taps' sections side by side.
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

    // A state that went infinite or not a number would keep the tap silent
    // for good; finite state carries on.
    void resetIfNotFinite() noexcept
    {
        if (!std::isfinite (s1) || !std::isfinite (s2))
            reset();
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
