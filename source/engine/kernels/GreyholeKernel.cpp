/*
 * A feedback echo over a stereo ring. Its wet signal is half a plain delay tap plus four grains
 * that keep respawning around the echo point. prepareGreyhole sizes the ring, staggers the grains
 * and fills the window table. processGreyhole copies the grain state into locals and runs each
 * sample through forEachPeakBatch, which receives the recorded frames for the waveform display;
 * afterwards it writes the state back. While frozen nothing is recorded and the tap loops over one
 * delay period. While off no sample is written, though the visualizer still updates.
 */
#include "GreyholeKernel.h"

#include "../KernelCommon.h"
#include "MarkerDisplay.h"
#include "PeakBinBatch.h"
#include "StereoRing.h"
#include "StereoRingRead.h"

#include <cmath>

namespace
{
// Squared sine of the grain phase: 0 at age 0 and 1 at half the window. A window below 1 is
// treated as 1.
inline float grainWindowAt (int age, int grainWindow) noexcept
{
    const auto phase = (float) age / (float) juce::jmax (1, grainWindow);
    const auto s = std::sin (phase * kernel::pi);
    return s * s;
}
} // namespace

void prepareGreyhole (GreyholeState& state, double sampleRate, int /*maximumBlockSize*/)
{
    state.sampleRate = sampleRate;
    prepareStereoRing (state.ring, state.ringLength, state.writeIndex, state.visualizer, 5.0, sampleRate);
    state.frozenTapOffset = 0;

    // Staggered ages so the grains do not all respawn together.
    const auto b = (double) state.ringLength * 0.3;
    // The grains start between 0.3 and 0.39 of the ring, and ages 0, 4000, 8000 and 12000 stagger
    // their respawns.
    const double positions[GreyholeState::numGrains]{b, b * 1.1, b * 1.2, b * 1.3};
    for (int g = 0; g < GreyholeState::numGrains; ++g)
    {
        state.grains[g].readPosition = positions[g];
        state.grains[g].age = g * 4000;
    }

    // 150 ms; at 48000 Hz the table holds 7200 values.
    state.grainWindow = (int32_t) (sampleRate * 0.15);
    state.grainWindowShape.resize ((size_t) juce::jmax (1, state.grainWindow));
    for (size_t age = 0; age < state.grainWindowShape.size(); ++age)
        state.grainWindowShape[age] = grainWindowAt ((int) age, state.grainWindow);
}

void resetGreyhole (GreyholeState& state) noexcept
{
    clearStereoRing (state.ring, state.writeIndex, state.visualizer);
    state.frozenTapOffset = 0;
    for (auto& grain : state.grains)
        grain.age = 0;
}

void processGreyhole (GreyholeState& state, juce::AudioBuffer<float>& buffer) noexcept
{
    const kernel::BlockChannels io (buffer);
    if (io.numChannels < 1 || state.ringLength < 1)
        return;

    const auto ringLength = state.ringLength;
    const auto ringLen = (double) ringLength;
    auto& vis = state.visualizer;
    auto sumOfSquares = 0.0f;

    if (state.on)
    {
        auto d = (int) ((double) state.delayMs * 0.001 * state.sampleRate);
        // The delay lies between 64 samples and half the ring: 380 ms at 48000 Hz gives 18240
        // samples.
        d = d < 64 ? 64 : juce::jmin (d, ringLength / 2);
        const auto ratio = std::pow (2.0, (double) state.pitch / 12.0);
        // spreadScale runs from 1 at diffusion 0 to 3 at diffusion 1.
        const auto spreadScale = (double) state.diffusion * 2.0 + 1.0;
        const auto window = juce::jmax (1, state.grainWindow);
        // The table is used only while its size matches the current window; otherwise each window
        // value is computed with a sine.
        const auto* shape = state.grainWindowShape.size() == (size_t) window ? state.grainWindowShape.data() : nullptr;

        // Grain j sits at pan (j / 3 - 0.5) x width + 0.5, and each grain
        // adds 0.25 x 1.5 of its windowed read.
        kernel::PanGains grainGains[GreyholeState::numGrains];
        for (int g = 0; g < GreyholeState::numGrains; ++g)
        {
            const auto pan = kernel::equalPowerPan (((float) g / 3.0f - 0.5f) * state.width + 0.5f);
            grainGains[g] = {pan.left * 0.375f, pan.right * 0.375f};
        }

        auto* ringL = state.ring.getWritePointer (0);
        auto* ringR = state.ring.getWritePointer (1);
        const auto feedback = state.feedback;
        const auto blend = state.blend;
        const auto frozen = state.frozen;
        auto writeIndex = state.writeIndex;
        double grainPositions[GreyholeState::numGrains];
        int grainAges[GreyholeState::numGrains];
        for (int g = 0; g < GreyholeState::numGrains; ++g)
        {
            grainPositions[g] = state.grains[g].readPosition;
            grainAges[g] = state.grains[g].age;
        }
        auto tapOffset = frozen ? state.frozenTapOffset : 0;
        // A stored offset at or beyond a shortened delay restarts the cycle at 0.
        if (tapOffset >= d)
            tapOffset = 0;

        forEachPeakBatch (
            io.numSamples, !frozen, vis,
            [&] (PeakBinBatch& peaks, int start, int end) noexcept
            {
                for (int n = start; n < end; ++n)
                {
                    const auto inL = io.left[n];
                    const auto inR = io.right[n];

                    // The tap reads d samples behind the write index plus the freeze offset. d is
                    // at most half the ring and the offset stays below d, so the index needs at
                    // most a single wrap.
                    auto t = writeIndex - d + tapOffset;
                    while (t < 0)
                        t += ringLength;
                    const auto tL = ringL[t];
                    const auto tR = ringR[t];
                    if (frozen && ++tapOffset >= d)
                        tapOffset = 0;

                    auto grainL = 0.0f;
                    auto grainR = 0.0f;
#pragma GCC unroll 4
                    for (int g = 0; g < GreyholeState::numGrains; ++g)
                    {
                        // The window's phase reaches 1 exactly when the age reaches
                        // the window length.
                        if (grainAges[g] >= window)
                        {
                            const auto r = state.random.nextFloat();
                            grainPositions[g] = kernel::wrapInto (
                                ((double) r - 0.5) * (double) d * spreadScale + (double) (writeIndex - d), ringLen);
                            grainAges[g] = 0;
                        }

                        const auto w = shape != nullptr ? shape[grainAges[g]] : grainWindowAt (grainAges[g], window);
                        const auto s = readStereoInterpolated (ringL, ringR, ringLength, grainPositions[g]);
                        grainL += (grainGains[g].left * w) * s.left;
                        grainR += (grainGains[g].right * w) * s.right;
                        grainPositions[g] = kernel::wrapOnce (grainPositions[g] + ratio, ringLen);
                        ++grainAges[g];
                    }

                    const auto wetL = tL * 0.5f + grainL;
                    const auto wetR = tR * 0.5f + grainR;

                    if (!frozen)
                    {
                        // Only the feedback term is clamped to ±0.95; the input is added on top
                        // without a clamp.
                        const auto storedL = kernel::clampFloat (feedback * wetL, -0.95f, 0.95f) + inL;
                        const auto storedR = kernel::clampFloat (feedback * wetR, -0.95f, 0.95f) + inR;
                        // The frame also goes into the batch's peak bins, at its index within the
                        // batch.
                        recordStereoFrame (ringL, ringR, writeIndex, ringLength, storedL, storedR, peaks, n - start);
                    }

                    io.write (n, kernel::blendSample (inL, wetL, blend), kernel::blendSample (inR, wetR, blend));
                    sumOfSquares += wetL * wetL + wetR * wetR;
                }
            });

        state.writeIndex = writeIndex;
        state.frozenTapOffset = tapOffset;
        for (int g = 0; g < GreyholeState::numGrains; ++g)
        {
            state.grains[g].readPosition = grainPositions[g];
            state.grains[g].age = grainAges[g];
        }
    }

    // Runs even when off, so the display keeps the stored write position and grain markers.
    showWritePosition (vis, state.writeIndex, ringLength);
    for (int g = 0; g < GreyholeState::numGrains; ++g)
        vis.setMarker (g, (float) (state.grains[g].readPosition / ringLen));
    clearMarkersFrom (vis, GreyholeState::numGrains);
    vis.updateActivity (sumOfSquares, io.numSamples);
}
