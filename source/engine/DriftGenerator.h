#pragma once

#include <juce_core/juce_core.h>

// Five slow, smooth random curves in -1..1, one per algorithm parameter
// position. Each voice glides with a raised-cosine ease from its last target
// to a new random one over 3 to 9 seconds. Audio thread only after prepare;
// the curve changes once per block.
class DriftGenerator
{
public:
    static constexpr int numVoices = 5;

    DriftGenerator();

    // Starts every voice afresh from 0 towards a new target.
    void prepare (double newSampleRate);

    // Moves every voice on by a block of numSamples.
    void advance (int numSamples) noexcept;

    double sampleRate = 44100.0;
    float values[numVoices]{};
    float startValues[numVoices]{};
    float targetValues[numVoices]{};
    double phases[numVoices]{};
    // Zero until prepare, so an unprepared generator stays at 0.
    double phaseIncrements[numVoices]{};
    juce::Random random;

private:
    void drawMove (int voice) noexcept;
};
