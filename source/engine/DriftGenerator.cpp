#include "DriftGenerator.h"

#include <cmath>

DriftGenerator::DriftGenerator()
{
    // Both slots, and every instance of the effect, wander differently.
    random.setSeedRandomly();
}

void DriftGenerator::drawMove (int voice) noexcept
{
    // Target first, then duration: the order of the draws is part of the curve.
    targetValues[voice] = 2.0f * random.nextFloat() - 1.0f;
    phaseIncrements[voice] = 1.0 / ((random.nextFloat() * 6.0f + 3.0f) * sampleRate);
}

void DriftGenerator::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    for (int i = 0; i < numVoices; ++i)
    {
        values[i] = 0.0f;
        startValues[i] = 0.0f;
        phases[i] = 0.0;
        drawMove (i);
    }
}

void DriftGenerator::advance (int numSamples) noexcept
{
    for (int i = 0; i < numVoices; ++i)
    {
        phases[i] += numSamples * phaseIncrements[i];

        if (phases[i] >= 1.0)
        {
            // The overshoot carries into the next move.
            phases[i] -= std::floor (phases[i]);
            startValues[i] = targetValues[i];
            drawMove (i);
        }

        const auto ease = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * phases[i]));
        values[i] = ease * (targetValues[i] - startValues[i]) + startValues[i];
    }
}
