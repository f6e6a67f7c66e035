/*
 * Runs the live slicer: each block records the input into a four-second stereo ring unless frozen,
 * while a player reads back inside one of eight equal slices of that ring and mixes the result
 * with the dry signal. A pending MIDI selection is taken at block start, before the block's locals
 * copy the slice, direction and pan, so it applies from the first sample. Ticks, counted per
 * sample in tickCountdown across blocks, may move the player to a random slice. prepareSlicer must
 * run first, as it sizes the ring that processSlicer reads and writes.
 */
#include "SlicerKernel.h"

#include "../KernelCommon.h"
#include "MarkerDisplay.h"
#include "PeakBinBatch.h"
#include "StereoRing.h"
#include "StereoRingRead.h"

#include <cmath>

void prepareSlicer (SlicerState& state, double sampleRate, int /*maximumBlockSize*/)
{
    state.sampleRate = sampleRate;
    prepareStereoRing (state.ring, state.ringLength, state.writeIndex, state.visualizer, 4.0, sampleRate);
    state.slice = 0;
    state.playPosition = 0.0;
    // The first sample processed while on ticks at once.
    state.tickCountdown = 0.0;
}

void resetSlicer (SlicerState& state) noexcept
{
    clearStereoRing (state.ring, state.writeIndex, state.visualizer);
    state.playPosition = 0.0;
}

void processSlicer (SlicerState& state, juce::AudioBuffer<float>& buffer) noexcept
{
    const kernel::BlockChannels io (buffer);
    if (io.numChannels < 1 || state.ringLength < 1)
        return;

    const auto ringLength = state.ringLength;
    // Semitones to a speed ratio: pitch 12 reads at 2.0, pitch -12 at 0.5.
    const auto ratio = std::pow (2.0, (double) state.pitch / 12.0);
    // Integer division: at 44100 Hz the ring holds 176400 samples and each slice 22050; any
    // remainder past eight slices is recorded but never played.
    const auto sliceLength = ringLength / SlicerState::numSlices;
    const auto sliceLen = (double) sliceLength;
    auto& vis = state.visualizer;

    // The exchange clears the request so it acts once; a request arriving while off is dropped,
    // and a selection of 11 picks slice 3.
    const auto selection = state.midiSlice.exchange (-1);
    if (selection >= 0 && state.on)
    {
        // A chosen slice always starts forward and centred; nothing is drawn.
        state.slice = selection % SlicerState::numSlices;
        state.reverse = false;
        state.playPan = 0.5f;
        state.playPosition = sliceLen * state.slice;
    }

    auto* ringL = state.ring.getWritePointer (0);
    auto* ringR = state.ring.getWritePointer (1);
    const auto on = state.on;
    const auto frozen = state.frozen;
    const auto blend = state.blend;
    // At rate 8 and 44100 Hz a tick comes every 5512.5 samples; the floor of 64 keeps ticks to at
    // most one per sample.
    const auto tickInterval = juce::jmax (state.sampleRate / (double) state.rate, 64.0);
    auto writeIndex = state.writeIndex;
    auto position = state.playPosition;
    auto step = state.reverse ? -ratio : ratio;
    auto sliceStart = sliceLen * state.slice;
    auto pan = kernel::equalPowerPan (state.playPan);
    auto sumOfSquares = 0.0f;

    forEachPeakBatch (io.numSamples, !frozen, vis,
                      [&] (PeakBinBatch& peaks, int start, int end) noexcept
                      {
                          for (int n = start; n < end; ++n)
                          {
                              const auto inL = io.left[n];
                              const auto inR = io.right[n];

                              // Recording comes first, so the player may read the frame stored
                              // this very sample; while frozen the ring is untouched and the
                              // player loops what it holds.
                              if (!frozen)
                                  recordStereoFrame (ringL, ringR, writeIndex, ringLength, inL, inR, peaks, n - start);

                              // While off, this sample gets no wet output and the tick countdown
                              // pauses.
                              if (!on)
                                  continue;

                              state.tickCountdown -= 1.0;
                              if (state.tickCountdown <= 0.0)
                              {
                                  const auto r1 = state.random.nextFloat();
                                  // Adding rather than setting keeps the fractional remainder, so
                                  // 5512.5 gives intervals of 5512 and 5513 samples in turn; r1 is
                                  // drawn on every tick, jump or not.
                                  state.tickCountdown += tickInterval;
                                  // nextFloat lies in [0, 1), so probability 0 never jumps and 1
                                  // always does.
                                  if (state.jumpProbability > r1)
                                  {
                                      state.slice = state.random.nextInt (SlicerState::numSlices);
                                      sliceStart = sliceLen * state.slice;
                                      position = sliceStart;

                                      const auto r2 = state.random.nextFloat();
                                      state.reverse = state.reverseProbability > r2;
                                      if (state.reverse)
                                          position = sliceLen * (state.slice + 1) - 1.0; // the slice's last sample
                                      step = state.reverse ? -ratio : ratio;

                                      const auto r3 = state.random.nextFloat();
                                      // With width 0.5 the pan lands between 0.25 and 0.75; width
                                      // 0 keeps it centred.
                                      state.playPan = kernel::clampFloat ((r3 - 0.5f) * state.width + 0.5f, 0.0f, 1.0f);
                                      pan = kernel::equalPowerPan (state.playPan);
                                  }
                              }

                              const auto s = readStereoInterpolated (ringL, ringR, ringLength, position);
                              const auto wetL = pan.left * s.left * 1.4f;
                              const auto wetR = pan.right * s.right * 1.4f;

                              // Loops inside the slice: a hard cut at either end.
                              position += step;
                              // Example: slice 2 spans 44100 to 66150; at ratio 2, position 66149
                              // becomes 66151 and wraps to 44101.
                              if (position >= sliceStart + sliceLen)
                                  position -= sliceLen;
                              if (position < sliceStart)
                                  position += sliceLen;

                              io.write (n, kernel::blendSample (inL, wetL, blend),
                                        kernel::blendSample (inR, wetR, blend));
                              sumOfSquares += wetL * wetL + wetR * wetR;
                          }
                      });

    state.writeIndex = writeIndex;
    state.playPosition = position;

    showWritePosition (vis, writeIndex, ringLength);
    vis.numSlices.store (SlicerState::numSlices, std::memory_order_relaxed);
    vis.currentSlice.store (on ? state.slice : -1, std::memory_order_relaxed);
    // The play position as a fraction of the ring, 0.25 at sample 44100 of 176400.
    vis.setMarker (0, (float) (state.playPosition / (double) ringLength));
    clearMarkersFrom (vis, 1);
    vis.updateActivity (sumOfSquares, io.numSamples);
}
