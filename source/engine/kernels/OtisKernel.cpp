/*
 * A looper with feedback. The stereo ring plays back over its first loop samples, optionally
 * through a tanh saturator and a mid-side width stage, and that processed signal times feedback,
 * plus the input, is recorded back over the loop. prepareOtis and resetOtis clear the ring and
 * return the read head to 0. processOtis runs the loop through forEachPeakBatch so the recorded
 * frames reach the waveform display, then publishes the loop region, write position and play
 * marker. Freezing stops recording but not playback.
 */
#include "OtisKernel.h"

#include "../KernelCommon.h"
#include "MarkerDisplay.h"
#include "PeakBinBatch.h"
#include "StereoRing.h"

#include <cmath>

namespace
{
// tanh as a rational function, within 4e-7 of the exact value and never
// beyond 1 in magnitude. A library call in the loop would cost more than the
// rest of the looper, as every register must be saved around it.
inline float fastTanh (float x) noexcept
{
    // Inputs beyond this magnitude are clamped before the rational function is evaluated, and the
    // result is then clamped to [-1, 1].
    constexpr auto limit = 7.90531110763549805f;
    x = x < -limit ? -limit : (x > limit ? limit : x);
    const auto x2 = x * x;
    auto p = -2.76076847742355e-16f;
    p = p * x2 + 2.00018790482477e-13f;
    p = p * x2 - 8.60467152213735e-11f;
    p = p * x2 + 5.12229709037114e-08f;
    p = p * x2 + 1.48572235717979e-05f;
    p = p * x2 + 6.37261928875436e-04f;
    p = p * x2 + 4.89352455891786e-03f;
    auto q = 1.19825839466702e-06f;
    q = q * x2 + 1.18534705686654e-04f;
    q = q * x2 + 2.26843463243900e-03f;
    q = q * x2 + 4.89352518554385e-03f;
    const auto t = x * p / q;
    return t < -1.0f ? -1.0f : (t > 1.0f ? 1.0f : t);
}
} // namespace

void prepareOtis (OtisState& state, double sampleRate, int /*maximumBlockSize*/)
{
    state.sampleRate = sampleRate;
    prepareStereoRing (state.ring, state.ringLength, state.writeIndex, state.visualizer, 6.0, sampleRate);
    state.readHead = 0.0;
}

void resetOtis (OtisState& state) noexcept
{
    clearStereoRing (state.ring, state.writeIndex, state.visualizer);
    state.readHead = 0.0;
}

void processOtis (OtisState& state, juce::AudioBuffer<float>& buffer) noexcept
{
    const kernel::BlockChannels io (buffer);
    if (io.numChannels < 1 || state.ringLength < 1)
        return;

    // The loop is loopLength of the ring and at least 64 samples: 0.5 of a 288000-sample ring
    // gives 144000.
    auto loop = (int) ((double) state.loopLength * (double) state.ringLength);
    if (loop <= 64)
        loop = 64;
    // Only a ring shorter than the 64-sample floor could need this.
    loop = juce::jmin (loop, state.ringLength);
    const auto loopLen = (double) loop;

    auto& vis = state.visualizer;
    auto sumOfSquares = 0.0f;

    // Off, the looper stands still: nothing plays, nothing is recorded.
    if (state.on)
    {
        auto* ringL = state.ring.getWritePointer (0);
        auto* ringR = state.ring.getWritePointer (1);
        const auto blend = state.blend;
        const auto width = state.width;
        const auto feedback = state.feedback;
        const auto speed = (double) state.speed;
        // Below this drive the saturator is skipped and the read passes through unscaled. Above
        // it, k runs from 1 to 5 as drive goes from 0 to 1, and the result is scaled by 0.9.
        const auto saturate = state.drive > 0.001f;
        const auto k = state.drive * 4.0f + 1.0f;
        const auto recording = !state.frozen;

        // The head is folded once here and then advanced alongside readHead.
        auto position = kernel::foldInto (state.readHead, loopLen);
        // readHead itself is never folded, so the next block and the marker can refold it against
        // a changed loop length.
        auto readHead = state.readHead;
        auto writeIndex = state.writeIndex;

        forEachPeakBatch (io.numSamples, recording, vis,
                          [&] (PeakBinBatch& peaks, int start, int end) noexcept
                          {
                              for (int n = start; n < end; ++n)
                              {
                                  const auto inL = io.left[n];
                                  const auto inR = io.right[n];

                                  const auto i = (int) position;
                                  // The neighbour after the loop's last sample is sample 0, so
                                  // interpolation crosses the loop seam instead of reading past
                                  // the loop.
                                  const auto j = i + 1 == loop ? 0 : i + 1;
                                  const auto frac = (float) (position - (double) i);
                                  auto sL = (1.0f - frac) * ringL[i] + frac * ringL[j];
                                  auto sR = (1.0f - frac) * ringR[i] + frac * ringR[j];

                                  if (saturate)
                                  {
                                      sL = 0.9f * fastTanh (k * sL);
                                      sR = 0.9f * fastTanh (k * sR);
                                  }

                                  const auto wet = kernel::midSideWidth (sL, sR, width);

                                  if (recording)
                                  {
                                      // A loop shrunk below the write index is written folded,
                                      // and the index then starts again from 0.
                                      const auto w = writeIndex < loop ? writeIndex : writeIndex % loop;
                                      // The stored sample is the played wet signal times feedback
                                      // plus the input, clamped to ±1.5. Feedback 0.5, wet 0.8 and
                                      // input 0.6 store 1.0.
                                      const auto storedL = kernel::clampFloat (wet.left * feedback + inL, -1.5f, 1.5f);
                                      const auto storedR = kernel::clampFloat (wet.right * feedback + inR, -1.5f, 1.5f);
                                      ringL[w] = storedL;
                                      ringR[w] = storedR;
                                      peaks.add (n - start, w, (storedL + storedR) * 0.5f);
                                      // Recording wraps at the loop, so while the loop is short
                                      // the samples past it keep their old contents.
                                      if (++writeIndex >= loop)
                                          writeIndex = 0;
                                  }

                                  readHead += speed;
                                  // Negative speed moves position backwards, and it is refolded
                                  // into the loop on each sample.
                                  position = kernel::foldInto (position + speed, loopLen);

                                  io.write (n, kernel::blendSample (inL, wet.left, blend),
                                            kernel::blendSample (inR, wet.right, blend));
                                  sumOfSquares += wet.left * wet.left + wet.right * wet.right;
                              }
                          });

        state.readHead = readHead;
        state.writeIndex = writeIndex;
    }

    // The display is written even when off. The write position is shown within the loop, folded by
    // writeIndex % loop for a loop shrunk below it.
    const auto ringLen = (float) state.ringLength;
    vis.regionStart.store (0.0f, std::memory_order_relaxed);
    vis.regionLength.store ((float) loop / ringLen, std::memory_order_relaxed);
    vis.writePosition.store ((float) (state.writeIndex % loop) / ringLen, std::memory_order_relaxed);
    vis.setMarker (0, (float) (kernel::foldInto (state.readHead, loopLen) / (double) state.ringLength));
    clearMarkersFrom (vis, 1);
    vis.updateActivity (sumOfSquares, io.numSamples);
}
