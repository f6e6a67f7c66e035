/*
 * Runs a stereo highpass and lowpass after both slots. Each channel keeps its own filter state,
 * but both channels read one shared coefficient object per filter type. prepare stores the rate
 * and forces a full recompute. update clamps the settings, decides which filters run, and rewrites
 * coefficients only when a setting changes. process then applies whichever filters are active to
 * one channel.
 */
#include "OutputFilters.h"

namespace
{
using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;
}

OutputFilters::OutputFilters()
    : highpassCoefficients (new Coefficients (ArrayCoefficients::makeHighPass (44100.0, 20.0f, 0.707f)))
    , lowpassCoefficients (new Coefficients (ArrayCoefficients::makeLowPass (44100.0, 20000.0f, 0.707f)))
{
    for (int c = 0; c < 2; ++c)
    {
        highpass[c].coefficients = highpassCoefficients;
        lowpass[c].coefficients = lowpassCoefficients;
        highpass[c].reset();
        lowpass[c].reset();
    }
}

void OutputFilters::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
    // The -1 values match no clamped setting, so the update below rewrites both coefficient sets
    // at the new rate.
    lastHpf = lastLpf = lastReso = -1.0f;
    update (20.0f, 20000.0f, 0.707f);
}

void OutputFilters::update (float hpf, float lpf, float reso) noexcept
{
    const auto h = juce::jlimit (20.0f, 5000.0f, hpf);
    const auto l = juce::jlimit (200.0f, 20000.0f, lpf);
    const auto q = juce::jlimit (0.5f, 1.5f, reso);

    // At the ends of their ranges the filters are skipped entirely: an hpf of 20 Hz, or an lpf of
    // 19500 Hz and above, leaves that filter off.
    highpassActive = h > 21.0f;
    lowpassActive = l < 19500.0f;

    // Same numbers as Coefficients::makeHighPass/makeLowPass, assigned in
    // place: both channels' filters share these objects.
    if (!juce::exactlyEqual (h, lastHpf) || !juce::exactlyEqual (q, lastReso))
    {
        *highpassCoefficients = ArrayCoefficients::makeHighPass (sampleRate, h, q);
        lastHpf = h;
    }

    if (!juce::exactlyEqual (l, lastLpf) || !juce::exactlyEqual (q, lastReso))
    {
        *lowpassCoefficients = ArrayCoefficients::makeLowPass (sampleRate, l, q);
        lastLpf = l;
    }

    // This is stored only after both checks, so a resonance change reaches both filters and not
    // just the highpass.
    lastReso = q;
}

void OutputFilters::reset() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        highpass[c].reset();
        lowpass[c].reset();
    }
}

void OutputFilters::process (int channel, float* samples, int numSamples) noexcept
{
    if (highpassActive)
        for (int i = 0; i < numSamples; ++i)
            samples[i] = highpass[channel].processSample (samples[i]);

    if (lowpassActive)
        for (int i = 0; i < numSamples; ++i)
            samples[i] = lowpass[channel].processSample (samples[i]);
}
