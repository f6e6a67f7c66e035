/*
 * Drives processPools directly on a PoolsState: a stereo network of four comb delays and two
 * allpasses, plus a shimmer path that reads a pitch ring and feeds it back into the combs.
 * makePools prepares a state and sets a fully wet baseline, and run pushes a buffer through it in
 * blocks. Each test then checks the output together with the state's buffers, indices and
 * visualizer. Delay lengths, gains and clamp levels are exact numbers the kernel must reproduce.
 * The last test reaches the same kernel through the processor's two slots.
 */
#include "engine/kernels/PoolsKernel.h"
#include "KernelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace kernel_testing;

namespace
{
// Builds a baseline state prepared for 512-sample blocks. Tests change single fields afterwards,
// so every expectation assumes these values unless a test overrides them.
std::unique_ptr<PoolsState> makePools (double sampleRate = 44100.0)
{
    auto state = std::make_unique<PoolsState>();
    preparePools (*state, sampleRate, 512);
    state->on = true;
    state->frozen = false;
    state->blend = 1.0f;
    state->decay = 0.7f;
    state->damping = 0.4f;
    state->shimmer = 0.5f;
    state->pitch = 12.0f;
    state->width = 1.0f;
    return state;
}

juce::AudioBuffer<float> run (PoolsState& state, const juce::AudioBuffer<float>& input, int blockSize = 512)
{
    return runInBlocks (processPools, state, input, blockSize);
}

float largestMagnitude (const juce::AudioBuffer<float>& buffer)
{
    // Returns the peak absolute sample across all channels, used on the output and on the kernel's
    // internal buffers alike.
    return buffer.getMagnitude (0, buffer.getNumSamples());
}
} // namespace

// The pitch ring is half a second at either rate (44100 / 2 = 22050). Comb buffers carry 16
// samples beyond their delay, and allpass buffers get the same margin but never fewer than 64 (74
// + 16 = 90).
TEST (PoolsKernel, DelayLengthsFollowTheSampleRate)
{
    struct Case
    {
        double sampleRate;
        int combs[4];
        int allpasses[2];
        int pitchRing;
    };

    for (const auto& c : {Case{44100.0, {1309, 1636, 1812, 1927}, {220, 74}, 22050},
                          Case{48000.0, {1425, 1780, 1972, 2097}, {240, 81}, 24000}})
    {
        SCOPED_TRACE (c.sampleRate);
        const auto pools = makePools (c.sampleRate);

        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (pools->combLength[i], c.combs[i]) << "comb " << i;
            EXPECT_EQ (pools->combs[i].getNumChannels(), 2);
            EXPECT_EQ (pools->combs[i].getNumSamples(), c.combs[i] + 16);
        }
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ (pools->allpassLength[i], c.allpasses[i]) << "allpass " << i;
            EXPECT_EQ (pools->allpasses[i].getNumSamples(), juce::jmax (c.allpasses[i] + 16, 64));
        }
        EXPECT_EQ (pools->pitchRingLength, c.pitchRing);
        EXPECT_EQ (pools->pitchRing.getNumSamples(), c.pitchRing);
        // The visualizer's bin length equals the ring length, so its positions are fractions of
        // the ring.
        EXPECT_EQ (pools->visualizer.binLength, c.pitchRing);
    }
}

TEST (PoolsKernel, ImpulseRingsThroughEveryCombAndAllpass)
{
    auto pools = makePools();
    pools->shimmer = 0.0f;
    pools->decay = 0.0f;
    pools->damping = 0.0f;

    // blend is 1 from makePools, so the silence before sample 1309 shows that no dry impulse
    // reaches the output.
    const auto output = run (*pools, makeImpulse (2, 2000, 0, 1.0f));

    // Each comb returns the impulse once after its delay; the two allpasses
    // pass the quarter-sum on at once with gain -0.5 x -0.5, then echo it.
    EXPECT_EQ (output.getMagnitude (0, 1309), 0.0f);
    for (const auto delay : {1309, 1636, 1812, 1927})
    {
        EXPECT_FLOAT_EQ (output.getSample (0, delay), 0.0625f) << "comb delay " << delay;
        EXPECT_FLOAT_EQ (output.getSample (1, delay), 0.0625f) << "comb delay " << delay;
    }
}

TEST (PoolsKernel, ShimmerFeedbackShrinksWithDecay)
{
    // Reads what the shimmer feed writes into the first comb. The ring is filled with +1 left and
    // −1 right and frozen so processing cannot overwrite it, and silent input leaves the shimmer
    // as the comb's only source.
    const auto shimmerInput = [] (float decay)
    {
        auto pools = makePools();
        pools->shimmer = 0.8f;
        pools->decay = decay;
        pools->damping = 0.0f;
        pools->pitchRing.clear();
        juce::FloatVectorOperations::fill (pools->pitchRing.getWritePointer (0), 1.0f, pools->pitchRingLength);
        juce::FloatVectorOperations::fill (pools->pitchRing.getWritePointer (1), -1.0f, pools->pitchRingLength);
        pools->frozen = true;

        run (*pools, silence (100));
        // Before the comb's first lap, what it stores is its input alone.
        const auto value = pools->combs[0].getSample (0, 50);
        EXPECT_FLOAT_EQ (pools->combs[0].getSample (1, 50), -value);
        return value;
    };

    // The feed follows shimmer × 0.9 × (1 − decay): 0.72 at decay 0, 0.36 at 0.5, and a twentieth
    // of 0.72 at 0.95, which is checked as a ratio.
    EXPECT_FLOAT_EQ (shimmerInput (0.0f), 0.8f * 0.9f);
    EXPECT_FLOAT_EQ (shimmerInput (0.5f), 0.8f * 0.9f * 0.5f);
    EXPECT_NEAR (shimmerInput (0.95f) / shimmerInput (0.0f), 0.05f, 1.0e-5f);
}

TEST (PoolsKernel, ShimmerReadsTheReverbOfHalfASecondBefore)
{
    // Without feedback the comb paths are plain delays; the shimmer copy then
    // needs half a second in the pitch ring plus a second pass through the
    // shortest comb.
    const auto render = [] (float shimmer)
    {
        auto pools = makePools();
        pools->pitch = 0.0f;
        pools->shimmer = shimmer;
        pools->decay = 0.0f;
        pools->damping = 0.0f;
        return run (*pools, makeImpulse (2, 26000, 0, 1.0f));
    };

    const auto plain = render (0.0f);
    const auto shimmering = render (1.0f);

    // Pitch 0 reads the ring at unit speed, so the renders first differ at 1309 + 22050 + 1309 =
    // 24668, inside the 26000-sample input.
    int firstDifference = -1;
    for (int i = 0; i < plain.getNumSamples() && firstDifference < 0; ++i)
        if (!juce::exactlyEqual (plain.getSample (0, i), shimmering.getSample (0, i)))
            firstDifference = i;

    EXPECT_EQ (firstDifference, 22050 + 2 * 1309);
}

TEST (PoolsKernel, PitchSetsTheReadSpeedOfThePitchRing)
{
    for (const auto pitch : {-12.0f, 0.0f, 7.0f, 12.0f, 24.0f})
    {
        SCOPED_TRACE (pitch);
        auto pools = makePools();
        pools->pitch = pitch;
        run (*pools, silence (1000));
        // After 1000 samples the read position has moved 1000 × 2^(pitch/12), wrapped to 22050:
        // 500 at −12, about 1498.3 at 7, 4000 at 24. The first visualizer marker shows the same
        // position as a fraction of the ring.
        const auto ratio = std::pow (2.0, pitch / 12.0);
        const auto expected = std::fmod (1000.0 * ratio, 22050.0);
        EXPECT_NEAR (pools->pitchReadPosition, expected, 1.0e-6);
        EXPECT_NEAR (pools->visualizer.markers[0].load(), (float) (expected / 22050.0), 1.0e-6f);
    }
}

TEST (PoolsKernel, ClampsBoundTheCombsAndThePitchRing)
{
    auto pools = makePools();
    pools->decay = 0.95f;
    pools->damping = 0.0f;
    pools->shimmer = 1.0f;
    // Amplitude-20 noise with decay 0.95 and full shimmer pushes the feedback to its maximum. The
    // output must stay finite, and the peaks must sit exactly at 3.0 in the combs and 1.5 in the
    // pitch ring.
    const auto output = run (*pools, makeNoise (2, 44100, 20.0f));
    EXPECT_TRUE (allFinite (output));

    auto combPeak = 0.0f;
    for (const auto& comb : pools->combs)
        combPeak = juce::jmax (combPeak, largestMagnitude (comb));
    EXPECT_EQ (combPeak, 3.0f);
    EXPECT_EQ (largestMagnitude (pools->pitchRing), 1.5f);
}

TEST (PoolsKernel, FreezeHoldsOnlyThePitchRing)
{
    auto pools = makePools();
    run (*pools, makeNoise (2, 30000, 0.3f));

    // AudioBuffer copies hold their own samples, so these keep the values from before the frozen
    // run.
    const auto pitchRingBefore = pools->pitchRing;
    const auto combBefore = pools->combs[0];
    const auto writeBefore = pools->pitchWriteIndex;
    const auto readBefore = pools->pitchReadPosition;

    pools->frozen = true;
    const auto input = makeNoise (2, 5000, 0.3f, 8);
    const auto output = run (*pools, input);

    EXPECT_TRUE (buffersEqual (pools->pitchRing, pitchRingBefore));
    EXPECT_EQ (pools->pitchWriteIndex, writeBefore);
    EXPECT_NE (pools->pitchReadPosition, readBefore); // the shimmer still reads
    EXPECT_FALSE (buffersEqual (pools->combs[0], combBefore));
    EXPECT_FALSE (buffersEqual (output, input));
}

TEST (PoolsKernel, OffStandsCompletelyStill)
{
    auto pools = makePools();
    run (*pools, makeNoise (2, 30000, 0.3f));

    // A freshly prepared state receives copies of every buffer, comb index and ring position, so
    // the comparisons below see the state as it was before the bypassed run.
    auto snapshot = std::make_unique<PoolsState>();
    preparePools (*snapshot, 44100.0, 512);
    for (int c = 0; c < 4; ++c)
        snapshot->combs[c] = pools->combs[c];
    for (int a = 0; a < 2; ++a)
        snapshot->allpasses[a] = pools->allpasses[a];
    snapshot->pitchRing = pools->pitchRing;
    for (int c = 0; c < 4; ++c)
        snapshot->combIndex[c] = pools->combIndex[c];
    snapshot->pitchWriteIndex = pools->pitchWriteIndex;
    snapshot->pitchReadPosition = pools->pitchReadPosition;

    pools->on = false;
    const auto input = makeNoise (2, 5000, 0.3f, 4);
    // With on false, the output must equal the input sample for sample.
    EXPECT_TRUE (buffersEqual (run (*pools, input), input));

    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE (buffersEqual (pools->combs[c], snapshot->combs[c])) << "comb " << c;
    for (int a = 0; a < 2; ++a)
        EXPECT_TRUE (buffersEqual (pools->allpasses[a], snapshot->allpasses[a])) << "allpass " << a;
    EXPECT_TRUE (buffersEqual (pools->pitchRing, snapshot->pitchRing));
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ (pools->combIndex[c], snapshot->combIndex[c]) << "comb " << c;
    EXPECT_EQ (pools->pitchWriteIndex, snapshot->pitchWriteIndex);
    EXPECT_EQ (pools->pitchReadPosition, snapshot->pitchReadPosition);
}

TEST (PoolsKernel, DisplayShowsThePeaksOfThePitchRing)
{
    auto pools = makePools();
    const auto length = 20000; // within the first lap of the pitch ring
    // 20000 samples in blocks of 700 end with a 400-sample block. No ring sample has been
    // overwritten yet, so binsOfRecording can rebuild the expected bins from the ring's first
    // 20000 samples, and the write marker ends at 20000 / 22050 ≈ 0.907.
    run (*pools, makeNoise (2, length, 0.3f), 700);

    expectSameBins (pools->visualizer, *binsOfRecording (pools->pitchRing, length, pools->pitchRingLength));
    EXPECT_FLOAT_EQ (pools->visualizer.writePosition.load(), (float) length / 22050.0f);
}

TEST (PoolsKernel, SurvivesExtremeSettingsBlockSizesAndChannelCounts)
{
    struct Setting
    {
        float decay, damping, shimmer, pitch, blend, width;
    };

    const Setting settings[]{{0.95f, 0.0f, 1.0f, 24.0f, 1.0f, 1.0f},
                             {0.95f, 0.95f, 1.0f, -12.0f, 0.0f, 0.0f},
                             {0.0f, 0.95f, 0.0f, 0.0f, 0.5f, 0.5f}};

    // Three settings × three channel counts × four block sizes give 36 cases. Each case is run
    // unfrozen and then frozen on its own output.
    for (const auto& setting : settings)
        for (const auto channels : {1, 2, 3})
            for (const auto blockSize : {1, 7, 64, 4096})
            {
                SCOPED_TRACE (juce::String (channels) + " channels, blocks of " + juce::String (blockSize));
                auto pools = makePools (22050.0);
                pools->decay = setting.decay;
                pools->damping = setting.damping;
                pools->shimmer = setting.shimmer;
                pools->pitch = setting.pitch;
                pools->blend = setting.blend;
                pools->width = setting.width;

                auto input = makeStressInput (channels, blockSize);

                auto output = run (*pools, input, blockSize);
                pools->frozen = true;
                output = run (*pools, output, blockSize);

                expectFiniteWithSilentThirdChannel (output, channels);
            }
}

TEST (PoolsKernel, RunsInEitherSlotThroughTheProcessor)
{
    QuorvaleFXProcessor processor;
    // Slot A is fully wet with no feedback or shimmer, so at 48 kHz the 0.5 impulse first appears
    // at the 1425-sample comb delay as 0.5 × 0.0625. With mix_b at 0, slot B leaves that value
    // unchanged.
    selectAlgorithms (processor, 7, 7);
    setParameters (processor, {{"mix", 1.0f},
                               {"width", 1.0f},
                               {"po_decay", 0.0f},
                               {"po_damping", 0.0f},
                               {"po_shimmer", 0.0f},
                               {"mix_b", 0.0f},
                               {"po_decay_b", 0.5f},
                               {"po_damping_b", 0.25f},
                               {"po_shimmer_b", 0.75f},
                               {"po_pitch_b", 7.0f}});
    processor.prepareToPlay (48000.0, 512);

    const auto output = render (processor, makeImpulse (2, 2048, 0, 0.5f), 512);
    EXPECT_EQ (output.getMagnitude (0, 1425), 0.0f);
    EXPECT_NEAR (output.getSample (0, 1425), 0.5f * 0.0625f, 1.0e-6f);

    // The _b parameters reach the second slot's pools state, which was prepared at 48 kHz like the
    // first.
    const auto& b = processor.slotEngines[1].pools;
    EXPECT_FLOAT_EQ (b.decay, 0.5f);
    EXPECT_FLOAT_EQ (b.damping, 0.25f);
    EXPECT_FLOAT_EQ (b.shimmer, 0.75f);
    EXPECT_FLOAT_EQ (b.pitch, 7.0f);
    EXPECT_EQ (b.combLength[0], 1425);
}
