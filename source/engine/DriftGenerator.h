#pragma once

#include <juce_core/juce_core.h>

// Placeholder until the drift curves are built: five voices that stay at 0.
class DriftGenerator
{
public:
    void prepare (double newSampleRate) { sampleRate = newSampleRate; }
    void advance (int /*numSamples*/) noexcept {}

    double sampleRate = 44100.0;
    float values[5]{};
};
