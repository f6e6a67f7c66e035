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
    // carry on: a clear empties the echoes, not the sweep.
    state.delayLine.clear();
    state.lastFeedback = 0.0f;
    state.visualizer.clearBins();
}

namespace
{
// cos (2 pi phase) for a phase advancing by a fixed increment per sample. The
// exact cosine seeds it once per block; from there a rotation follows it,
// within about 1e-12 over the longest block, far below the single precision
// the delay is taken in, for the price of four multiplications a sample.
struct SweepOscillator
{
    static constexpr double twoPi = 6.283185307179586;

    SweepOscillator (double phase, double cosStep, double sinStep) noexcept
        : c (std::cos (twoPi * phase)), s (std::sin (twoPi * phase)), cosDelta (cosStep), sinDelta (sinStep)
    {
    }

    double next() noexcept
    {
        const auto nextC = c * cosDelta - s * sinDelta;
        s = s * cosDelta + c * sinDelta;
        c = nextC;
        return c;
    }

    double c, s;
    const double cosDelta, sinDelta;
};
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

    const auto step = SweepOscillator::twoPi * increment;
    const auto cosStep = std::cos (step);
    const auto sinStep = std::sin (step);
    SweepOscillator sweep1 (state.lfoPhase1, cosStep, sinStep);
    SweepOscillator sweep2 (state.lfoPhase2, cosStep, sinStep);

    auto& line = state.delayLine;
    auto& visualizer = state.visualizer;
    auto hp0 = state.highpass[0];
    auto hp1 = state.highpass[1];
    auto lp0 = state.lowpass[0];
    auto lp1 = state.lowpass[1];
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

    for (int i = 0; i < io.numSamples; ++i)
    {
        const auto left = io.left[i];
        const auto right = io.right[i];

        const auto g = state.inputGain.getNextValue();
        const auto x = (left + right) * 0.5f * g + feedback * lastFeedback;

        line.push (x);
        visualizer.updatePeakBin (displayCounter, x);
        if (++displayCounter >= ringLength)
            displayCounter = 0;

        phase1 += increment;
        phase2 += increment;
        if (phase1 >= 1.0)
            phase1 -= 1.0;
        if (phase2 >= 1.0)
            phase2 -= 1.0;

        d1 = clampDelay ((float) sweep1.next() * depth + baseDelay);
        const auto d2 = clampDelay ((float) sweep2.next() * depth + baseDelay);

        const auto k1 = lp0.process (hp0.process (line.read (d1)));
        const auto k2 = lp1.process (hp1.process (line.read (d2)));

        lastFeedback = kernel::clampFloat ((k1 + k2) * 0.5f, -0.9f, 0.9f);

        const auto wetLeft = a * k2 + c * k1;
        const auto wetRight = a * k1 + c * k2;

        io.write (i, wetLeft * b + left * dryGain, wetRight * b + right * dryGain);
        sumOfSquares += wetLeft * wetLeft + wetRight * wetRight;
    }

    state.highpass[0] = hp0;
    state.highpass[1] = hp1;
    state.lowpass[0] = lp0;
    state.lowpass[1] = lp1;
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
