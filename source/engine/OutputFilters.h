#pragma once

#include <juce_dsp/juce_dsp.h>

// The global wet-path highpass and lowpass pair. Coefficients are remade only
// when a clamped setting changes, and are written into the existing shared
// coefficient objects so the audio thread never allocates.
class OutputFilters
{
public:
    using Filter = juce::dsp::IIR::Filter<float>;
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    OutputFilters();

    void prepare (double newSampleRate);
    void update (float hpf, float lpf, float reso) noexcept;
    void reset() noexcept;

    // Runs the active filters over one channel (0 or 1) of a block.
    void process (int channel, float* samples, int numSamples) noexcept;

    double sampleRate = 44100.0;
    Filter highpass[2];
    Filter lowpass[2];
    float lastHpf = -1.0f;
    float lastLpf = -1.0f;
    float lastReso = -1.0f;
    bool highpassActive = false;
    bool lowpassActive = false;

private:
    Coefficients::Ptr highpassCoefficients;
    Coefficients::Ptr lowpassCoefficients;
};
