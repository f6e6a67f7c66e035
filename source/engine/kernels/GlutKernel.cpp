/*
 * A granular sampler that records stereo input into a ring and plays up to 32 grains from it, each
 * with its own position, transposition, pan and squared-sine window. processGlut counts down to
 * each grain start and calls startGrain, which fills the first free slot from parameters fixed for
 * the block in GlutBlockConstants. It then mixes every active grain, advancing its read position,
 * window and age until its length runs out. prepareGlut and resetGlut deactivate every grain. The
 * visualizer receives the write position, the start region and a marker per active grain.
 */
#include "GlutKernel.h"

#include "../KernelCommon.h"
#include "MarkerDisplay.h"
#include "StereoRing.h"

#include <cmath>

void prepareGlut (GlutState& state, double sampleRate, int /*maximumBlockSize*/)
{
    state.sampleRate = sampleRate;
    prepareStereoRing (state.ring, state.ringLength, state.writeIndex, state.visualizer, 10.0, sampleRate);
    for (auto& grain : state.grains)
        grain.active = false;
    // With the countdown at 0, the first sample processed while on starts a grain at once.
    state.spawnCountdown = 0.0;
}

void resetGlut (GlutState& state) noexcept
{
    clearStereoRing (state.ring, state.writeIndex, state.visualizer);
    for (auto& grain : state.grains)
        grain.active = false;
}

namespace
{
// Parameter values turned into samples once per block, so startGrain does no unit conversion.
struct GlutBlockConstants
{
    double ringLength;
    double spread;        // half the jitter span, in samples
    double centre;        // position in samples
    double increment;     // transposition as a read speed
    int32_t grainLength;  // samples
    double spawnInterval; // samples between starts
    float width;
    double windowStepSin; // the window's advance per sample, pi / length
    double windowStepCos;
};

// Starts the first inactive grain in array order. When all 32 are busy the
// start is skipped, and nothing is drawn.
void startGrain (GlutState& state, const GlutBlockConstants& k) noexcept
{
    for (auto& grain : state.grains)
    {
        if (grain.active)
            continue;

        const auto r1 = (double) state.random.nextFloat();
        // r1 in [0, 1) maps to an offset in [-spread, spread) around the centre, wrapped into the
        // ring.
        grain.readPosition = kernel::wrapInto ((r1 * 2.0 - 1.0) * k.spread + k.centre, k.ringLength);
        grain.increment = k.increment;
        grain.age = 0;
        grain.length = k.grainLength;
        grain.windowSin = 0.0;
        grain.windowCos = 1.0;
        // The grain keeps its own length and window step, so a change of grain size leaves it
        // running to its original end.
        grain.stepSin = k.windowStepSin;
        grain.stepCos = k.windowStepCos;

        const auto r2 = state.random.nextFloat();
        // Width 0 puts every grain in the centre. Width 1 spreads the pans over the whole range,
        // clamped to [0, 1].
        grain.pan = kernel::clampFloat ((r2 - 0.5f) * k.width + 0.5f, 0.0f, 1.0f);
        const auto gains = kernel::equalPowerPan (grain.pan);
        grain.panLeft = gains.left;
        grain.panRight = gains.right;
        grain.active = true;
        return;
    }
}
} // namespace

void processGlut (GlutState& state, juce::AudioBuffer<float>& buffer) noexcept
{
    const kernel::BlockChannels io (buffer);
    const auto ringLength = state.ringLength;
    if (io.numChannels < 1 || ringLength < 1)
        return;

    auto* ringL = state.ring.getWritePointer (0);
    auto* ringR = state.ring.getWritePointer (1);
    auto& visualizer = state.visualizer;

    const auto len = (double) ringLength;
    // At least 8 samples; 100 ms at 48000 Hz gives 4800.
    const auto grainLength = juce::jmax ((int32_t) 8, (int32_t) (state.grainSizeMs * 0.001 * state.sampleRate));
    const auto windowStep = (double) kernel::pi / (double) grainLength;
    // The interval between starts is at least 8 samples. Density 7 at 48000 Hz gives about
    // 6857.14, and the fraction carries over in spawnCountdown.
    const GlutBlockConstants k{len,
                               (double) state.jitter * len * 0.5,
                               (double) state.position * len,
                               std::pow (2.0, (double) state.pitch / 12.0),
                               grainLength,
                               juce::jmax (state.sampleRate / (double) state.density, 8.0),
                               state.width,
                               std::sin (windowStep),
                               std::cos (windowStep)};
    const auto on = state.on;
    const auto frozen = state.frozen;
    const auto blend = state.blend;
    const auto dryGain = 1.0f - blend;
    auto writeIndex = state.writeIndex;
    auto sumOfSquares = 0.0f;

    for (int i = 0; i < io.numSamples; ++i)
    {
        const auto left = io.left[i];
        const auto right = io.right[i];

        if (!frozen)
            recordStereoFrame (ringL, ringR, writeIndex, ringLength, left, right, visualizer);

        if (!on)
            continue;

        state.spawnCountdown -= 1.0;
        // The interval is added on top of any negative remainder, so fractional intervals average
        // out to the requested density.
        while (state.spawnCountdown <= 0.0)
        {
            startGrain (state, k);
            state.spawnCountdown += k.spawnInterval;
        }

        auto wetLeft = 0.0f;
        auto wetRight = 0.0f;

        for (auto& grain : state.grains)
        {
            if (!grain.active)
                continue;

            // sin (pi x age / length) squared, as kernel::grainWindow gives it.
            const auto sine = (float) grain.windowSin;
            const auto w = sine * sine;
            const auto nextSin = grain.windowSin * grain.stepCos + grain.windowCos * grain.stepSin;
            grain.windowCos = grain.windowCos * grain.stepCos - grain.windowSin * grain.stepSin;
            grain.windowSin = nextSin;
            const auto sL = kernel::readInterpolated (ringL, ringLength, grain.readPosition);
            const auto sR = kernel::readInterpolated (ringR, ringLength, grain.readPosition);
            wetLeft += grain.panLeft * (w * sL) * 1.4f;
            wetRight += grain.panRight * (w * sR) * 1.4f;

            grain.readPosition = kernel::wrapOnce (grain.readPosition + grain.increment, len);
            // The window's sine comes back to 0 at age length, so the grain ends silent.
            if (++grain.age >= grain.length)
                grain.active = false;
        }

        // A plain linear crossfade between the dry input and the grain mix.
        io.write (i, dryGain * left + blend * wetLeft, dryGain * right + blend * wetRight);
        sumOfSquares += wetLeft * wetLeft + wetRight * wetRight;
    }

    state.writeIndex = writeIndex;

    showWritePosition (visualizer, writeIndex, ringLength);
    // The region shown is the centre of the starts and half the jitter span, both as fractions of
    // the ring.
    visualizer.regionStart.store (state.position, std::memory_order_relaxed);
    visualizer.regionLength.store (state.jitter * 0.5f, std::memory_order_relaxed);

    int marker = 0;
    // Active grains take markers in array order until the markers run out.
    for (const auto& grain : state.grains)
        if (grain.active && marker < VisualizerState::numMarkers)
            visualizer.setMarker (marker++, (float) (grain.readPosition / len));
    clearMarkersFrom (visualizer, marker);

    visualizer.updateActivity (sumOfSquares, io.numSamples);
}
