/*
 * Repairs a slot after an overflow. clearNonFinite first scans the block's first two channels
 * read-only, and only when it finds an infinite or not-a-number sample does it count the block,
 * zero such values in the selected algorithm's record, then zero them in the block. Overload
 * resolution picks the Rpls and Pools versions of zeroNonFiniteState for those two records and the
 * template for every other record.
 */
#include "NonFiniteSamples.h"
#include "SlotEngine.h"

namespace
{
// For single stored values, such as a last feedback sample or a filter's state.
void zeroNonFinite (float& value) noexcept
{
    if (non_finite::isNonFinite (value))
        value = 0.0f;
}

// Covers every channel and sample of a state buffer, not only the two channels the block scan
// looks at.
void zeroNonFinite (juce::AudioBuffer<float>& buffer) noexcept
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        non_finite::replaceWithZero (buffer.getWritePointer (c), buffer.getNumSamples());
}

// Most records keep all their audio in one recording ring.
template <typename Record>
void zeroNonFiniteState (Record& record) noexcept
{
    // Any record passed here needs ring and visualizer members that these calls accept, or it will
    // not compile.
    zeroNonFinite (record.ring);
    record.visualizer.replaceNonFiniteWithZero();
}

void zeroNonFiniteState (RplsState& rpls) noexcept
{
    // Rpls keeps its audio in a delay line and per-tap filters rather than a ring, and each of the
    // two taps' filters is reset only if it holds a non-finite value.
    rpls.delayLine.replaceNonFiniteWithZero();
    for (int tap = 0; tap < 2; ++tap)
    {
        rpls.highpass[tap].resetIfNotFinite();
        rpls.lowpass[tap].resetIfNotFinite();
    }
    zeroNonFinite (rpls.lastFeedback);
    rpls.visualizer.replaceNonFiniteWithZero();
}

void zeroNonFiniteState (PoolsState& pools) noexcept
{
    // Each comb has its own delay buffer plus a left and right filter state, all three of which
    // can carry an overflow forward.
    for (int c = 0; c < PoolsState::numCombs; ++c)
    {
        zeroNonFinite (pools.combs[c]);
        zeroNonFinite (pools.combFilterLeft[c]);
        zeroNonFinite (pools.combFilterRight[c]);
    }
    for (auto& allpass : pools.allpasses)
        zeroNonFinite (allpass);
    zeroNonFinite (pools.pitchRing);
    pools.visualizer.replaceNonFiniteWithZero();
}
} // namespace

void SlotEngine::clearNonFinite (int algorithmIndex, juce::AudioBuffer<float>& block) noexcept
{
    // The kernels write only the first two channels.
    const auto numChannels = juce::jmin (block.getNumChannels(), 2);
    const auto numSamples = block.getNumSamples();

    // The short-circuit stops scanning at the first channel that holds a bad sample.
    auto overflowed = false;
    for (int c = 0; c < numChannels; ++c)
        overflowed = overflowed || non_finite::containsAny (block.getReadPointer (c), numSamples);

    if (!overflowed)
        return;

    // Counted before the switch, so a block with an unknown algorithm index is still counted,
    // though only the block itself is mended.
    ++mendedBlocks;

    switch (algorithmIndex)
    {
        case 0:
            zeroNonFiniteState (rpls);
            break;
        case 1:
            zeroNonFiniteState (glut);
            break;
        case 2:
            zeroNonFiniteState (cranes);
            break;
        case 3:
            zeroNonFiniteState (barcode);
            break;
        case 4:
            zeroNonFiniteState (reels);
            break;
        case 5:
            zeroNonFiniteState (glaciers);
            break;
        case 6:
            zeroNonFiniteState (otis);
            break;
        case 7:
            zeroNonFiniteState (pools);
            break;
        case 8:
            zeroNonFiniteState (amen);
            break;
        case 9:
            zeroNonFiniteState (greyhole);
            break;
        case 10:
            zeroNonFiniteState (slicer);
            break;
        default:
            break;
    }

    for (int c = 0; c < numChannels; ++c)
        non_finite::replaceWithZero (block.getWritePointer (c), numSamples);
}
