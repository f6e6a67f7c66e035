/*
 * Records stereo input into a ring and plays it back through a looping read head whose speed, loop
 * start and loop length glide toward their parameter values. prepareCranes sizes the ring and
 * seeds the smoothers. resetCranes clears the recording and returns the head to 0. processCranes
 * does the per-sample work, then publishes the write position, loop region and play marker to the
 * visualizer. Recording stops while frozen; while off, playback and smoothing stop but recording
 * goes on.
 */
#include "CranesKernel.h"

#include "../KernelCommon.h"
#include "MarkerDisplay.h"
#include "StereoRing.h"

void prepareCranes (CranesState& state, double sampleRate, int /*maximumBlockSize*/)
{
    state.sampleRate = sampleRate;
    prepareStereoRing (state.ring, state.ringLength, state.writeIndex, state.visualizer, 8.0, sampleRate);
    state.smoothedLength = 0.5;
    state.smoothedSpeed = 1.0;
    state.readHead = 0.0;
    state.smoothedStart = 0.0;
}

void resetCranes (CranesState& state) noexcept
{
    clearStereoRing (state.ring, state.writeIndex, state.visualizer);
    state.readHead = 0.0;
}

void processCranes (CranesState& state, juce::AudioBuffer<float>& buffer) noexcept
{
    const kernel::BlockChannels io (buffer);
    const auto ringLength = state.ringLength;
    if (io.numChannels < 1 || ringLength < 1)
        return;

    auto* ringL = state.ring.getWritePointer (0);
    auto* ringR = state.ring.getWritePointer (1);
    auto& visualizer = state.visualizer;

    // Pole of the one-pole smoother. The time constant is smooth x 1000 + 5 ms, so smooth 0.5 at
    // 48000 Hz gives 505 ms, or 24240 samples, and c = exp (-1 / 24240), about 0.99996.
    const auto c = std::exp (-1.0 / ((state.smooth * 1000.0 + 5.0) * 0.001 * state.sampleRate));
    const auto oneMinusC = 1.0 - c;
    // The targets are multiplied by 1 - c ahead of the loop, so each smoother step below costs one
    // multiply-add.
    const auto speedTarget = (double) state.speed * oneMinusC;
    const auto startTarget = (double) state.loopStart * oneMinusC;
    const auto lengthTarget = (double) state.loopLength * oneMinusC;
    const auto len = (double) ringLength;
    const auto on = state.on;
    const auto frozen = state.frozen;
    const auto blend = state.blend;
    const auto width = state.width;

    auto writeIndex = state.writeIndex;
    auto readHead = state.readHead;
    auto smoothedSpeed = state.smoothedSpeed;
    auto smoothedStart = state.smoothedStart;
    auto smoothedLength = state.smoothedLength;
    // Stays negative if no sample plays this block, and then the marker keeps its last value.
    auto lastPosition = -1.0;
    auto sumOfSquares = 0.0f;

    for (int i = 0; i < io.numSamples; ++i)
    {
        const auto inL = io.left[i];
        const auto inR = io.right[i];

        if (!frozen)
            recordStereoFrame (ringL, ringR, writeIndex, ringLength, inL, inR, visualizer);

        if (!on)
            continue;

        smoothedSpeed = speedTarget + c * smoothedSpeed;
        smoothedStart = startTarget + c * smoothedStart;
        smoothedLength = lengthTarget + c * smoothedLength;

        const auto start = len * smoothedStart;
        // The loop is never shorter than 64 samples. With a 384000-sample ring and start 0.25,
        // length 0.5 settled, the read position folds into 96000 up to 288000.
        const auto loop = std::max (64.0, len * smoothedLength);
        const auto position = kernel::foldInto (kernel::foldInto (readHead - start, loop) + start, len);

        const auto sL = kernel::readInterpolated (ringL, ringLength, position);
        const auto sR = kernel::readInterpolated (ringR, ringLength, position);

        // The head advances over the whole ring, not the loop, so changing start or length moves
        // the heard position without resetting the head.
        readHead = kernel::foldInto (readHead + smoothedSpeed, len);
        lastPosition = position;

        const auto wet = kernel::midSideWidth (sL, sR, width);
        io.write (i, kernel::blendSample (inL, wet.left, blend), kernel::blendSample (inR, wet.right, blend));
        sumOfSquares += wet.left * wet.left + wet.right * wet.right;
    }

    state.writeIndex = writeIndex;
    state.readHead = readHead;
    state.smoothedSpeed = smoothedSpeed;
    state.smoothedStart = smoothedStart;
    state.smoothedLength = smoothedLength;

    showWritePosition (visualizer, writeIndex, ringLength);
    visualizer.regionStart.store ((float) smoothedStart, std::memory_order_relaxed);
    visualizer.regionLength.store ((float) smoothedLength, std::memory_order_relaxed);
    if (lastPosition >= 0.0)
        visualizer.setMarker (0, (float) (lastPosition / len));
    clearMarkersFrom (visualizer, 1);
    visualizer.updateActivity (sumOfSquares, io.numSamples);
}
