// A stray infinite or not-a-number sample from the host must cost nothing but
// itself, and a CLEAR must bring back any algorithm whose state went bad.
#include "TestSupport.h"
#include "engine/AlgorithmTable.h"
#include "engine/NonFiniteSamples.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using namespace testing_support;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr juce::int64 seed = 20240611;

const auto notANumber = std::numeric_limits<float>::quiet_NaN();
const auto infinity = std::numeric_limits<float>::infinity();

struct SlotCase
{
    int algorithm;
    bool inSlotB; // slot A keeps its default algorithm then
};

std::vector<SlotCase> everyAlgorithmInEitherSlot()
{
    std::vector<SlotCase> cases;
    for (int algorithm = 0; algorithm < numAlgorithmRows; ++algorithm)
        for (const auto inSlotB : {false, true})
            cases.push_back ({algorithm, inSlotB});
    return cases;
}

std::string describe (const SlotCase& c)
{
    return std::string (algorithmTable[c.algorithm].name) + (c.inSlotB ? " in slot B" : " in slot A");
}

// Processors that differ in nothing but what a test does to them.
std::unique_ptr<QuorvaleFXProcessor> makeProcessor (const SlotCase& c)
{
    auto processor = std::make_unique<QuorvaleFXProcessor>();
    if (c.inSlotB)
        selectAlgorithms (*processor, 0, c.algorithm);
    else
        selectAlgorithms (*processor, c.algorithm);
    reseedRandomGenerators (*processor, seed);
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

SlotEngine& engineOf (QuorvaleFXProcessor& processor, const SlotCase& c)
{
    return processor.slotEngines[c.inSlotB ? 1 : 0];
}

void fill (juce::AudioBuffer<float>& buffer, float value)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, buffer.getNumSamples());
}

// Writes `value` into everything of a record that a bad sample could have
// reached and that lives on from block to block: its recording, its delays and
// the filter and display state that a clear is meant to keep.
void poisonRecord (SlotEngine& engine, int algorithm, float value)
{
    switch (algorithm)
    {
        case 0:
        {
            auto& rpls = engine.rpls;
            for (int i = 0; i < 3; ++i)
                rpls.delayLine.push (value);
            for (int tap = 0; tap < 2; ++tap)
                for (auto* filter : {&rpls.highpass[tap], &rpls.lowpass[tap]})
                    filter->s1 = filter->s2 = value;
            rpls.lastFeedback = value;
            break;
        }
        case 1:
            fill (engine.glut.ring, value);
            break;
        case 2:
            fill (engine.cranes.ring, value);
            break;
        case 3:
            fill (engine.barcode.ring, value);
            break;
        case 4:
            fill (engine.reels.ring, value);
            break;
        case 5:
            fill (engine.glaciers.ring, value);
            break;
        case 6:
            fill (engine.otis.ring, value);
            break;
        case 7:
        {
            auto& pools = engine.pools;
            for (int c = 0; c < PoolsState::numCombs; ++c)
            {
                fill (pools.combs[c], value);
                pools.combFilterLeft[c] = value;
                pools.combFilterRight[c] = value;
            }
            for (auto& allpass : pools.allpasses)
                fill (allpass, value);
            fill (pools.pitchRing, value);
            break;
        }
        case 8:
            fill (engine.amen.ring, value);
            break;
        case 9:
            fill (engine.greyhole.ring, value);
            break;
        case 10:
            fill (engine.slicer.ring, value);
            break;
        default:
            FAIL() << "no record " << algorithm;
    }

    engine.getAlgorithmStateByIndex (algorithm)->activity.store (value);
}

// Renders `input` block by block; true in `limited` when the limiter acted in
// any block, which at these quiet levels only a non-finite sample makes it do.
juce::AudioBuffer<float> renderWatchingTheLimiter (QuorvaleFXProcessor& processor,
                                                   const juce::AudioBuffer<float>& input, bool& limited)
{
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    limited = false;
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        const auto n = juce::jmin (blockSize, input.getNumSamples() - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, n);
        processor.processBlock (block, midi);
        limited = limited || processor.limiterEngaged.load();
    }
    return output;
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int& firstDifference)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (std::memcmp (a.getReadPointer (ch, i), b.getReadPointer (ch, i), sizeof (float)) != 0)
            {
                firstDifference = i;
                return false;
            }
    return true;
}
} // namespace

TEST (NonFiniteRecovery, OnlyInfiniteAndNotANumberSamplesAreTouched)
{
    const auto fromBits = [] (std::uint32_t bits)
    {
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    };

    struct Case
    {
        float in;
        bool replaced;
    };

    // Every finite kind keeps its exact bits, signed zero and denormals too.
    const Case cases[] = {
        {0.5f, false},
        {-0.0f, false},
        {fromBits (0x00000001u), false}, // smallest denormal
        {fromBits (0x807fffffu), false}, // largest negative denormal
        {std::numeric_limits<float>::min(), false},
        {std::numeric_limits<float>::max(), false},
        {-std::numeric_limits<float>::max(), false},
        {infinity, true},
        {-infinity, true},
        {notANumber, true},
        {fromBits (0xffc00001u), true}, // a negative NaN with a payload
        {fromBits (0x7f800001u), true}, // a signalling NaN
    };

    // Each value at every position of a block that is long enough for the
    // scan's vector body and its tail.
    for (const auto& c : cases)
        for (const auto length : {1, 7, 16, 37})
            for (int at = 0; at < length; ++at)
            {
                std::vector<float> block ((size_t) length, 0.25f);
                block[(size_t) at] = c.in;
                non_finite::replaceWithZero (block.data(), length);

                const auto expected = c.replaced ? 0.0f : c.in;
                ASSERT_EQ (std::memcmp (&block[(size_t) at], &expected, sizeof (float)), 0)
                    << "value " << c.in << " at " << at << " of " << length;
                for (int i = 0; i < length; ++i)
                    if (i != at)
                        ASSERT_EQ (block[(size_t) i], 0.25f);
            }
}

TEST (NonFiniteRecovery, ABadInputSampleCountsAsSilenceAndNothingMore)
{
    // Noise with a NaN on the left and +infinity on the right at 5 seconds,
    // where the granular reads at its default position, and long enough after
    // for the loopers and slicers to come back to them; the clean twin has 0
    // in their place.
    const auto clean = makeNoise (2, 408000, 0.25f, 3);
    auto dirty = clean;
    dirty.setSample (0, 240010, notANumber);
    dirty.setSample (1, 240700, infinity);
    auto cleanWithZeros = clean;
    cleanWithZeros.setSample (0, 240010, 0.0f);
    cleanWithZeros.setSample (1, 240700, 0.0f);

    for (const auto& c : everyAlgorithmInEitherSlot())
    {
        auto dirtyRun = makeProcessor (c);
        auto cleanRun = makeProcessor (c);
        const auto fromDirty = render (*dirtyRun, dirty, blockSize);
        const auto fromClean = render (*cleanRun, cleanWithZeros, blockSize);

        auto at = -1;
        EXPECT_TRUE (identical (fromDirty, fromClean, at)) << describe (c) << ": first differs at sample " << at;
        EXPECT_GT (fromClean.getRMSLevel (0, 360000, 48000), 0.02f) << describe (c);
    }
}

TEST (NonFiniteRecovery, ClearBringsBackARecordThatHoldsNonFiniteValues)
{
    const auto before = makeNoise (2, 14400, 0.1f, 4);
    const auto after = makeNoise (2, 24000, 0.1f, 5);

    for (const auto& c : everyAlgorithmInEitherSlot())
    {
        // The twin's record holds 0 where the other's holds NaN; a clear must
        // leave the two exactly alike.
        auto poisoned = makeProcessor (c);
        auto twin = makeProcessor (c);
        for (auto* processor : {poisoned.get(), twin.get()})
        {
            // The wet-path highpass runs too, so that its state is cleared as well.
            setParameter (*processor, "hpf", 40.0f);
            render (*processor, before, blockSize);
        }

        poisonRecord (engineOf (*poisoned, c), c.algorithm, notANumber);
        poisonRecord (engineOf (*twin, c), c.algorithm, 0.0f);
        poisoned->clearRequested = twin->clearRequested = true;

        auto limited = false;
        const auto fromPoisoned = renderWatchingTheLimiter (*poisoned, after, limited);
        const auto fromTwin = render (*twin, after, blockSize);

        auto at = -1;
        EXPECT_TRUE (identical (fromPoisoned, fromTwin, at)) << describe (c) << ": first differs at sample " << at;
        EXPECT_FALSE (limited) << describe (c);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_GT (fromPoisoned.getRMSLevel (ch, 0, blockSize), 0.01f) << describe (c) << ": the next block";

        // Left to play with bad state, the record makes the limiter silence
        // the output; a clear brings it back in the next block.
        poisonRecord (engineOf (*poisoned, c), c.algorithm, notANumber);
        renderWatchingTheLimiter (*poisoned, before, limited);
        EXPECT_TRUE (limited) << describe (c) << ": bad state reached the output";
        poisoned->clearRequested = true;
        const auto recovered = renderWatchingTheLimiter (*poisoned, after, limited);
        EXPECT_FALSE (limited) << describe (c) << " after playing with bad state";
        EXPECT_TRUE (allFinite (recovered));
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_GT (recovered.getRMSLevel (ch, 0, blockSize), 0.01f)
                << describe (c) << " after playing with bad state";
    }
}

TEST (NonFiniteRecovery, ResetKeepsFiniteFilterStateAndClearsTheRest)
{
    struct Case
    {
        float value;
        float afterReset;
    };

    for (const auto& c : {Case{0.25f, 0.25f}, Case{-3.0e-5f, -3.0e-5f}, Case{notANumber, 0.0f}, Case{infinity, 0.0f},
                          Case{-infinity, 0.0f}})
    {
        SlotEngine engine;
        engine.prepare (sampleRate, blockSize);
        engine.rpls.highpass[1].s1 = c.value;
        engine.rpls.lowpass[0].s2 = c.value;
        engine.pools.combFilterLeft[2] = c.value;
        engine.pools.combFilterRight[0] = c.value;
        engine.glut.visualizer.activity.store (c.value);

        engine.reset();

        EXPECT_EQ (engine.rpls.highpass[1].s1, c.afterReset) << c.value;
        EXPECT_EQ (engine.rpls.lowpass[0].s2, c.afterReset) << c.value;
        EXPECT_EQ (engine.pools.combFilterLeft[2], c.afterReset) << c.value;
        EXPECT_EQ (engine.pools.combFilterRight[0], c.afterReset) << c.value;
        EXPECT_EQ (engine.glut.visualizer.activity.load(), c.afterReset) << c.value;
    }
}
