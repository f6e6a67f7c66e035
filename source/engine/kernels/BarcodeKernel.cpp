/*
 * Records the input into an eight-second stereo ring divided into equal slices, and plays whole
 * slices back windowed, transposed and panned, blended with the dry signal. Each tick of the rate
 * plays a random slice with the given probability, or otherwise silences the player. A pending
 * MIDI selection picks a slice at block start. startSlice sets the play position, speed, pan and
 * length that the per-sample loop and the visualizer read.
 */
#include "BarcodeKernel.h"

#include "../KernelCommon.h"
#include "../ScaleQuantiser.h"
#include "MarkerDisplay.h"
#include "StereoRing.h"

void prepareBarcode (BarcodeState& state, double sampleRate, int /*maximumBlockSize*/)
{
    state.sampleRate = sampleRate;
    prepareStereoRing (state.ring, state.ringLength, state.writeIndex, state.visualizer, 8.0, sampleRate);
    state.playPosition = 0.0;
    state.playLength = 0;
    // The first sample processed while on ticks at once.
    state.tickCountdown = 0.0;
    state.playIncrement = 1.0;
    state.playAge = 0;
}

void resetBarcode (BarcodeState& state) noexcept
{
    clearStereoRing (state.ring, state.writeIndex, state.visualizer);
    state.playPosition = 0.0;
    state.playLength = 0;
}

void startSlice (BarcodeState& state, int k) noexcept
{
    state.slice = k;
    // An eight-second ring at 44100 Hz holds 352800 samples, so 16 slices are 22050 samples each.
    const auto sliceLength = state.ringLength / juce::jmax (1, state.slices);
    state.playPosition = (double) k * (double) sliceLength;

    const auto semitones =
        quantiseToScale ((state.random.nextFloat() * 2.0f - 1.0f) * state.pitchVariance, state.scale);
    state.playIncrement = std::pow (2.0, semitones / 12.0);

    state.playPan = kernel::clampFloat ((state.random.nextFloat() - 0.5f) * state.width + 0.5f, 0.0f, 1.0f);
    state.playAge = 0;

    // At least 64 samples even past the slice's end, at most one second.
    const auto m = (int) ((double) sliceLength / std::abs (state.playIncrement));
    // Slice 22050 at increment 0.5 needs 44100 samples, exactly the cap at 44100 Hz.
    state.playLength = m < 64 ? 64 : juce::jmin (m, (int) state.sampleRate);
}

void processBarcode (BarcodeState& state, juce::AudioBuffer<float>& buffer) noexcept
{
    const kernel::BlockChannels io (buffer);
    const auto ringLength = state.ringLength;
    if (io.numChannels < 1 || ringLength < 1)
        return;

    auto* ringL = state.ring.getWritePointer (0);
    auto* ringR = state.ring.getWritePointer (1);
    auto& visualizer = state.visualizer;

    const auto on = state.on;
    const auto frozen = state.frozen;
    const auto blend = state.blend;
    const auto probability = state.probability;
    // The mapping keeps slices within 2 to 32; at least 1 keeps the modulo
    // and the draw defined for a record written by hand.
    const auto sliceCount = juce::jmax (1, state.slices);
    // The interval between ticks, in samples, never below 64.
    const auto tickInterval = std::max (state.sampleRate / (double) state.rate, 64.0);
    const auto len = (double) ringLength;

    const auto selected = state.midiSlice.exchange (-1);
    // Note 20 with 16 slices plays slice 4. Taking the value and leaving -1 consumes it, and a
    // selection arriving while off is dropped.
    if (selected >= 0 && on)
        startSlice (state, selected % sliceCount);

    // Computed once per block and refreshed only when a tick starts a slice. It is placed after
    // the MIDI start so that slice's pan is used.
    auto pan = kernel::equalPowerPan (state.playPan);
    auto writeIndex = state.writeIndex;
    auto sumOfSquares = 0.0f;

    for (int i = 0; i < io.numSamples; ++i)
    {
        const auto inL = io.left[i];
        const auto inR = io.right[i];

        if (!frozen)
            recordStereoFrame (ringL, ringR, writeIndex, ringLength, inL, inR, visualizer);

        if (!on)
            continue;

        // Adding the interval rather than resetting keeps fractional remainders, so ticks keep
        // their average rate.
        state.tickCountdown -= 1.0;
        if (state.tickCountdown <= 0.0)
        {
            const auto r = state.random.nextFloat();
            state.tickCountdown += tickInterval;
            // A probability of 0.75 starts a slice on about three ticks in four.
            if (probability >= r)
            {
                startSlice (state, state.random.nextInt (sliceCount));
                pan = kernel::equalPowerPan (state.playPan);
            }
            else
            {
                // A tick that plays nothing cuts off any slice still sounding.
                state.playLength = 0;
            }
        }

        auto wetL = 0.0f;
        auto wetR = 0.0f;
        if (state.playLength > 0 && state.playAge < state.playLength)
        {
            const auto w = kernel::grainWindow ((float) state.playAge, (float) state.playLength);
            const auto sL = kernel::readInterpolated (ringL, ringLength, state.playPosition);
            const auto sR = kernel::readInterpolated (ringR, ringLength, state.playPosition);
            wetL = pan.left * (w * sL) * 1.4f;
            wetR = pan.right * (w * sR) * 1.4f;
            state.playPosition = kernel::wrapOnce (state.playPosition + state.playIncrement, len);
            ++state.playAge;
        }

        io.write (i, kernel::blendSample (inL, wetL, blend), kernel::blendSample (inR, wetR, blend));
        sumOfSquares += wetL * wetL + wetR * wetR;
    }

    state.writeIndex = writeIndex;

    showWritePosition (visualizer, writeIndex, ringLength);
    // Reports the stored slice count as is, not the guarded sliceCount.
    visualizer.numSlices.store (state.slices, std::memory_order_relaxed);
    if (state.playLength > 0 && state.playAge < state.playLength)
    {
        // The slice last started, whether by tick or by MIDI.
        visualizer.currentSlice.store (state.slice, std::memory_order_relaxed);
        visualizer.setMarker (0, (float) (state.playPosition / len));
        clearMarkersFrom (visualizer, 1);
    }
    else
    {
        visualizer.currentSlice.store (-1, std::memory_order_relaxed);
        visualizer.clearMarkers();
    }
    visualizer.updateActivity (sumOfSquares, io.numSamples);
}
