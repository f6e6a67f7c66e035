/*
 * Records the input into an eight-second stereo ring and plays windowed, transposed, panned slices
 * of that ring back, blended with the dry signal. prepareAmen sizes the ring and arms the tick
 * clock. processAmen first lets a pending MIDI selection start one of the 32 grid slices. It then
 * records each frame unless frozen and counts down to ticks, each of which starts a slice at a
 * random ring position. startSlice draws transposition, direction and pan from the shared
 * generator and sets playLength, which both the per-sample player and the visualizer read.
 */
#include "AmenKernel.h"

#include "../KernelCommon.h"
#include "../ScaleQuantiser.h"
#include "MarkerDisplay.h"
#include "PeakBinBatch.h"
#include "StereoRing.h"
#include "StereoRingRead.h"

#include <cmath>

void prepareAmen (AmenState& state, double sampleRate, int /*maximumBlockSize*/)
{
    state.sampleRate = sampleRate;
    prepareStereoRing (state.ring, state.ringLength, state.writeIndex, state.visualizer, 8.0, sampleRate);
    state.playPosition = 0.0;
    state.playAge = 0;
    state.playLength = 0;
    // The first sample processed while on ticks at once.
    state.tickCountdown = 0.0;
}

void resetAmen (AmenState& state) noexcept
{
    clearStereoRing (state.ring, state.writeIndex, state.visualizer);
    state.playPosition = 0.0;
    state.playLength = 0;
}

void startSlice (AmenState& state, double start) noexcept
{
    // A slice spans one tick of the rate. At rate 4 and 44100 Hz that is 0.25 * 44100 = 11025
    // samples. It is held to at least 64 samples and at most half the ring.
    auto sliceSamples = (int) ((1.0 / (double) state.rate) * state.sampleRate);
    sliceSamples = sliceSamples < 64 ? 64 : juce::jmin (sliceSamples, state.ringLength / 2);

    state.playPosition = start;
    state.sliceStart = start;

    const auto r1 = state.random.nextFloat();
    // r1 maps to -pitchVariance..+pitchVariance before snapping to the scale. A result of +12
    // semitones gives an increment of 2.0.
    const auto semitones = quantiseToScale ((r1 * 2.0f - 1.0f) * state.pitchVariance, state.scale);
    state.playIncrement = std::pow (2.0, (double) semitones / 12.0);

    const auto r2 = state.random.nextFloat();
    // Reverses when the draw falls below reverseProbability, so 0.3 reverses about three slices in
    // ten.
    if (state.reverseProbability > r2)
    {
        // Backwards from the slice's end.
        state.playIncrement = -state.playIncrement;
        state.playPosition = (double) sliceSamples + start;
        if (state.playPosition >= (double) state.ringLength)
            state.playPosition -= (double) state.ringLength;
    }

    const auto r3 = state.random.nextFloat();
    state.playPan = kernel::clampFloat ((r3 - 0.5f) * state.width + 0.5f, 0.0f, 1.0f);

    state.playAge = 0;

    // A transposed slice covers the same stretch of ring, but never plays
    // longer than half a second.
    const auto m = (int) ((double) sliceSamples / std::abs (state.playIncrement));
    state.playLength = m < 64 ? 64 : juce::jmin (m, (int) (state.sampleRate * 0.5));
}

void processAmen (AmenState& state, juce::AudioBuffer<float>& buffer) noexcept
{
    const kernel::BlockChannels io (buffer);
    if (io.numChannels < 1 || state.ringLength < 1)
        return;

    const auto ringLength = state.ringLength;
    const auto ringLen = (double) ringLength;
    auto& vis = state.visualizer;

    // Taking the value and leaving -1 consumes it, so each note starts at most one slice. A
    // selection arriving while off is dropped.
    const auto selection = state.midiSlice.exchange (-1);
    if (selection >= 0 && state.on)
        startSlice (state, (double) (selection % AmenState::numGridSlices) * ringLen * 0.03125);

    auto* ringL = state.ring.getWritePointer (0);
    auto* ringR = state.ring.getWritePointer (1);
    const auto on = state.on;
    const auto frozen = state.frozen;
    const auto blend = state.blend;
    // Ticks are counted in samples, never closer than 64: 11025 at rate 4 and 44100 Hz.
    const auto tickInterval = juce::jmax (state.sampleRate / (double) state.rate, 64.0);
    // A per-sample chance: retrigger 0.3 gives 0.015 on each eligible sample.
    const auto retriggerChance = state.retrigger * 0.05f;
    auto writeIndex = state.writeIndex;
    auto pan = kernel::equalPowerPan (state.playPan);
    auto sumOfSquares = 0.0f;

    forEachPeakBatch (
        io.numSamples, !frozen, vis,
        [&] (PeakBinBatch& peaks, int start, int end) noexcept
        {
            for (int n = start; n < end; ++n)
            {
                const auto inL = io.left[n];
                const auto inR = io.right[n];

                if (!frozen)
                    recordStereoFrame (ringL, ringR, writeIndex, ringLength, inL, inR, peaks, n - start);

                if (!on)
                    continue;

                // Adding the interval rather than resetting keeps fractional remainders, so the
                // average tick rate holds when the interval is not a whole number.
                state.tickCountdown -= 1.0;
                if (state.tickCountdown <= 0.0)
                {
                    const auto tickStart = state.random.nextInt (ringLength);
                    state.tickCountdown += tickInterval;
                    startSlice (state, (double) tickStart);
                    pan = kernel::equalPowerPan (state.playPan);
                }

                // With playLength 5512, restarts become possible from age 2756. A restart returns
                // to sliceStart and keeps the current increment.
                if (state.playLength > 0 && state.playAge >= state.playLength / 2)
                {
                    // Drawn on every such sample, also once the slice has ended.
                    if (retriggerChance > state.random.nextFloat())
                    {
                        state.playPosition = state.sliceStart;
                        state.playAge = 0;
                    }
                }

                auto wetL = 0.0f;
                auto wetR = 0.0f;
                if (state.playLength > 0 && state.playAge < state.playLength)
                {
                    const auto w = kernel::grainWindow ((float) state.playAge, (float) state.playLength);
                    const auto s = readStereoInterpolated (ringL, ringR, ringLength, state.playPosition);
                    wetL = pan.left * (w * s.left) * 1.4f;
                    wetR = pan.right * (w * s.right) * 1.4f;
                    state.playPosition = kernel::wrapOnce (state.playPosition + state.playIncrement, ringLen);
                    ++state.playAge;
                }

                io.write (n, kernel::blendSample (inL, wetL, blend), kernel::blendSample (inR, wetR, blend));
                // Only the wet signal feeds the activity measure.
                sumOfSquares += wetL * wetL + wetR * wetR;
            }
        });

    state.writeIndex = writeIndex;

    showWritePosition (vis, writeIndex, ringLength);
    vis.numSlices.store (AmenState::numGridSlices, std::memory_order_relaxed);
    if (state.playLength > 0 && state.playAge < state.playLength)
    {
        // Shows the grid slice holding the slice's start. A start at 5/32 of the ring shows as 5.
        vis.currentSlice.store ((int32_t) (state.sliceStart * AmenState::numGridSlices / ringLen),
                                std::memory_order_relaxed);
        vis.setMarker (0, (float) (state.playPosition / ringLen));
        clearMarkersFrom (vis, 1);
    }
    else
    {
        // When silent, no slice is highlighted and every marker is cleared.
        vis.currentSlice.store (-1, std::memory_order_relaxed);
        clearMarkersFrom (vis, 0);
    }
    vis.updateActivity (sumOfSquares, io.numSamples);
}
