/*
 * Runs the shimmer reverb one sample at a time. Each sample reads the pitch ring at a fractional
 * head and adds that shimmer to the input. The sum goes through the four combs and then the two
 * allpasses, and the result is written back into the ring unless frozen. preparePools sizes every
 * delay from the sample rate and must run before processPools, while resetPools empties the delays
 * but keeps their indexes. processPools copies the comb, allpass and ring positions into locals
 * for the block and stores them back at its end, so between blocks this state lives only in
 * PoolsState.
 */
#include "PoolsKernel.h"

#include "../KernelCommon.h"
#include "MarkerDisplay.h"
#include "PeakBinBatch.h"
#include "StereoRing.h"

#include <cmath>

namespace
{
// Written as max then min so that it compiles to two branch-free
// instructions; the comb loop clamps twice per channel and sample.
inline float clampBetween (float value, float lo, float hi) noexcept
{
    // A value that is not a number fails the first comparison and comes out as lo, so NaN cannot
    // pass through this clamp.
    const auto above = value > lo ? value : lo;
    return above < hi ? above : hi;
}

// One comb's working copy for a block, kept in named locals rather than
// arrays so that the compiler holds it in registers.
struct CombLine
{
    float* left;
    float* right;
    int32_t index;
    int32_t length;
    float filterLeft;
    float filterRight;

    // Hands back through sumL and sumR the sample delayed by length, read before its slot is
    // overwritten. The one-pole filter darkens what is fed back, and because damping plus undamped
    // is 1, the low-frequency loop gain is just decay.
    inline void run (float xL, float xR, float decay, float damping, float undamped, float& sumL, float& sumR) noexcept
    {
        const auto dL = left[index];
        const auto dR = right[index];
        filterLeft = damping * filterLeft + undamped * dL;
        filterRight = damping * filterRight + undamped * dR;
        // The ±3 clamp bounds a comb that is running away, whatever decay and input do.
        left[index] = clampBetween (decay * filterLeft + xL, -3.0f, 3.0f);
        right[index] = clampBetween (decay * filterRight + xR, -3.0f, 3.0f);
        if (++index >= length)
            index = 0;
        sumL += dL;
        sumR += dR;
    }
};

// Copies pointers, position and damping states out of the record; every call needs a matching
// storeCombLine after the block, or the block's progress is lost.
CombLine combLine (PoolsState& state, int c) noexcept
{
    return {state.combs[c].getWritePointer (0),
            state.combs[c].getWritePointer (1),
            state.combIndex[c],
            state.combLength[c],
            state.combFilterLeft[c],
            state.combFilterRight[c]};
}

// Length and pointers do not change during a block, so only the index and the two filter states go
// back.
void storeCombLine (PoolsState& state, int c, const CombLine& line) noexcept
{
    state.combIndex[c] = line.index;
    state.combFilterLeft[c] = line.filterLeft;
    state.combFilterRight[c] = line.filterRight;
}

void sizeDelay (juce::AudioBuffer<float>& delay, int32_t length)
{
    // The index wraps at length, so the extra slots are never touched. A length of 0 still leaves
    // a readable buffer, since the index then stays at 0.
    delay.setSize (2, juce::jmax (length + 16, 64));
    delay.clear();
}
} // namespace

void preparePools (PoolsState& state, double sampleRate, int /*maximumBlockSize*/)
{
    state.sampleRate = sampleRate;

    for (int c = 0; c < PoolsState::numCombs; ++c)
    {
        // For example, 29.7 ms at 44100 Hz gives 1309.77 samples, truncated to 1309.
        state.combLength[c] = poolsDelaySamples (poolsCombMilliseconds[c], sampleRate);
        sizeDelay (state.combs[c], state.combLength[c]);
        state.combIndex[c] = 0;
    }

    for (int a = 0; a < PoolsState::numAllpasses; ++a)
    {
        state.allpassLength[a] = poolsDelaySamples (poolsAllpassMilliseconds[a], sampleRate);
        sizeDelay (state.allpasses[a], state.allpassLength[a]);
        state.allpassIndex[a] = 0;
    }

    prepareStereoRing (state.pitchRing, state.pitchRingLength, state.pitchWriteIndex, state.visualizer, 0.5,
                       sampleRate);
    state.pitchReadPosition = 0.0;
}

void resetPools (PoolsState& state) noexcept
{
    // Indexes and damping states stay: over zeroed memory they do no harm.
    // A damping state that is no longer a number would refill the combs with
    // it, so that one starts again from 0.
    for (int c = 0; c < PoolsState::numCombs; ++c)
    {
        if (!std::isfinite (state.combFilterLeft[c]))
            state.combFilterLeft[c] = 0.0f;
        if (!std::isfinite (state.combFilterRight[c]))
            state.combFilterRight[c] = 0.0f;
    }
    for (auto& comb : state.combs)
        comb.clear();
    for (auto& allpass : state.allpasses)
        allpass.clear();
    clearStereoRing (state.pitchRing, state.pitchWriteIndex, state.visualizer);
    state.pitchReadPosition = 0.0;
}

void processPools (PoolsState& state, juce::AudioBuffer<float>& buffer) noexcept
{
    const kernel::BlockChannels io (buffer);
    if (io.numChannels < 1)
        return;

    auto& vis = state.visualizer;
    const auto pitchLength = state.pitchRingLength;
    auto sumOfSquares = 0.0f;

    // When off, or before prepare has made the ring, the buffer is left untouched and only the
    // display below is updated, with zero activity.
    if (state.on && pitchLength > 0)
    {
        // Semitones become a read-speed ratio: pitch 12 gives 2, so the head moves two samples per
        // output sample and replays the tail an octave up.
        const auto ratio = std::pow (2.0, (double) state.pitch / 12.0);
        const auto pitchLen = (double) pitchLength;
        const auto decay = state.decay;
        const auto damping = state.damping;
        const auto undamped = 1.0f - damping;
        // Shimmer feedback shrinks as decay grows, keeping the combined loop in check: at the
        // defaults it is 0.5 x 0.9 x 0.3 = 0.135.
        const auto shimmerGain = state.shimmer * 0.9f * (1.0f - decay);
        const auto blend = state.blend;
        const auto width = state.width;
        const auto frozen = state.frozen;

        auto comb0 = combLine (state, 0);
        auto comb1 = combLine (state, 1);
        auto comb2 = combLine (state, 2);
        auto comb3 = combLine (state, 3);

        float* allpassL[PoolsState::numAllpasses];
        float* allpassR[PoolsState::numAllpasses];
        int32_t allpassIndex[PoolsState::numAllpasses];
        for (int a = 0; a < PoolsState::numAllpasses; ++a)
        {
            allpassL[a] = state.allpasses[a].getWritePointer (0);
            allpassR[a] = state.allpasses[a].getWritePointer (1);
            allpassIndex[a] = state.allpassIndex[a];
        }

        auto* pitchL = state.pitchRing.getWritePointer (0);
        auto* pitchR = state.pitchRing.getWritePointer (1);
        auto pitchWrite = state.pitchWriteIndex;
        auto pitchRead = state.pitchReadPosition;

        // Recording is off while frozen, and the batch entries are added only when not frozen. So
        // feed only ever sees batches whose every entry was filled.
        forEachPeakBatch (io.numSamples, !frozen, vis,
                          [&] (PeakBinBatch& peaks, int start, int end) noexcept
                          {
                              for (int n = start; n < end; ++n)
                              {
                                  const auto inL = io.left[n];
                                  const auto inR = io.right[n];

                                  // Linear interpolation between the two ring samples around the
                                  // read position; j wraps to 0 when i is the last slot.
                                  const auto p = kernel::foldInto (pitchRead, pitchLen);
                                  const auto i = (int) p;
                                  const auto j = i + 1 == pitchLength ? 0 : i + 1;
                                  const auto frac = (float) (p - (double) i);
                                  const auto pL = (1.0f - frac) * pitchL[i] + frac * pitchL[j];
                                  const auto pR = (1.0f - frac) * pitchR[i] + frac * pitchR[j];

                                  const auto xL = pL * shimmerGain + inL;
                                  const auto xR = pR * shimmerGain + inR;

                                  auto sumL = 0.0f;
                                  auto sumR = 0.0f;
                                  comb0.run (xL, xR, decay, damping, undamped, sumL, sumR);
                                  comb1.run (xL, xR, decay, damping, undamped, sumL, sumR);
                                  comb2.run (xL, xR, decay, damping, undamped, sumL, sumR);
                                  comb3.run (xL, xR, decay, damping, undamped, sumL, sumR);

                                  // Averages the four comb outputs.
                                  auto oL = sumL * 0.25f;
                                  auto oR = sumR * 0.25f;
                                  for (int a = 0; a < PoolsState::numAllpasses; ++a)
                                  {
                                      const auto k = allpassIndex[a];
                                      const auto dL = allpassL[a][k];
                                      const auto dR = allpassR[a][k];
                                      // An allpass with gain 0.5: the stored value is the input
                                      // plus half the delayed one, and the output is the delayed
                                      // one minus half the stored.
                                      const auto vL = oL + dL * 0.5f;
                                      const auto vR = oR + dR * 0.5f;
                                      allpassL[a][k] = vL;
                                      allpassR[a][k] = vR;
                                      oL = dL - vL * 0.5f;
                                      oR = dR - vR * 0.5f;
                                      if (++allpassIndex[a] >= state.allpassLength[a])
                                          allpassIndex[a] = 0;
                                  }

                                  // While frozen the ring is left as it is. The read head still
                                  // moves, so the combs keep being fed the same stored audio,
                                  // transposed.
                                  if (!frozen)
                                  {
                                      // Clamped to ±1.5 before storage, bounding what the shimmer
                                      // path can feed back.
                                      pitchL[pitchWrite] = clampBetween (oL, -1.5f, 1.5f);
                                      pitchR[pitchWrite] = clampBetween (oR, -1.5f, 1.5f);
                                      // The display gets the mono average at the slot just
                                      // written, before the write index advances.
                                      peaks.add (n - start, pitchWrite, (oL + oR) * 0.5f);
                                      if (++pitchWrite >= pitchLength)
                                          pitchWrite = 0;
                                  }

                                  pitchRead = kernel::wrapOnce (pitchRead + ratio, pitchLen);

                                  const auto wet = kernel::midSideWidth (oL, oR, width);
                                  io.write (n, kernel::blendSample (inL, wet.left, blend),
                                            kernel::blendSample (inR, wet.right, blend));
                                  sumOfSquares += wet.left * wet.left + wet.right * wet.right;
                              }
                          });

        // Must follow the block, since the loop worked only on the local copies.
        storeCombLine (state, 0, comb0);
        storeCombLine (state, 1, comb1);
        storeCombLine (state, 2, comb2);
        storeCombLine (state, 3, comb3);
        for (int a = 0; a < PoolsState::numAllpasses; ++a)
            state.allpassIndex[a] = allpassIndex[a];
        state.pitchWriteIndex = pitchWrite;
        state.pitchReadPosition = pitchRead;
    }

    // jmax keeps the division defined when the ring was never prepared and its length is 0.
    const auto len = (float) juce::jmax (1, pitchLength);
    vis.writePosition.store ((float) state.pitchWriteIndex / len, std::memory_order_relaxed);
    vis.setMarker (0, (float) state.pitchReadPosition / len);
    clearMarkersFrom (vis, 1);
    vis.updateActivity (sumOfSquares, io.numSamples);
}
