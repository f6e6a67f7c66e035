// A stray infinite or not-a-number sample from the host must cost nothing but
// itself, and a CLEAR must bring back any algorithm whose state went bad.
#include "TestSupport.h"
#include "engine/AlgorithmTable.h"
#include "engine/NonFiniteSamples.h"

#include <gtest/gtest.h>

#include <cmath>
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

juce::AudioBuffer<float> slice (const juce::AudioBuffer<float>& buffer, int from, int to)
{
    juce::AudioBuffer<float> part (buffer.getNumChannels(), to - from);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        part.copyFrom (ch, 0, buffer, ch, from, to - from);
    return part;
}

void append (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& more)
{
    const auto length = buffer.getNumSamples();
    buffer.setSize (buffer.getNumChannels(), length + more.getNumSamples(), true);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.copyFrom (ch, length, more, ch, 0, more.getNumSamples());
}

juce::uint32 mendedBlocks (const QuorvaleFXProcessor& processor)
{
    return processor.slotEngines[0].mendedBlocks + processor.slotEngines[1].mendedBlocks;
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

// True when anything that poisonRecord reaches holds an infinite or
// not-a-number value.
bool holdsNonFinite (SlotEngine& engine, int algorithm)
{
    const auto bad = [] (float value) { return !std::isfinite (value); };
    const auto badBuffer = [] (const juce::AudioBuffer<float>& buffer) { return !allFinite (buffer); };
    auto found = bad (engine.getAlgorithmStateByIndex (algorithm)->activity.load());

    switch (algorithm)
    {
        case 0:
        {
            auto& rpls = engine.rpls;
            for (int age = 0; age < rpls.ringLength + 4; ++age)
                found = found || bad (rpls.delayLine.sampleAt (age));
            for (int tap = 0; tap < 2; ++tap)
                for (const auto* filter : {&rpls.highpass[tap], &rpls.lowpass[tap]})
                    found = found || bad (filter->s1) || bad (filter->s2);
            return found || bad (rpls.lastFeedback);
        }
        case 1:
            return found || badBuffer (engine.glut.ring);
        case 2:
            return found || badBuffer (engine.cranes.ring);
        case 3:
            return found || badBuffer (engine.barcode.ring);
        case 4:
            return found || badBuffer (engine.reels.ring);
        case 5:
            return found || badBuffer (engine.glaciers.ring);
        case 6:
            return found || badBuffer (engine.otis.ring);
        case 7:
        {
            auto& pools = engine.pools;
            for (int c = 0; c < PoolsState::numCombs; ++c)
                found = found || badBuffer (pools.combs[c]) || bad (pools.combFilterLeft[c]) ||
                        bad (pools.combFilterRight[c]);
            for (const auto& allpass : pools.allpasses)
                found = found || badBuffer (allpass);
            return found || badBuffer (pools.pitchRing);
        }
        case 8:
            return found || badBuffer (engine.amen.ring);
        case 9:
            return found || badBuffer (engine.greyhole.ring);
        case 10:
            return found || badBuffer (engine.slicer.ring);
        default:
            return true;
    }
}

// The parameters, by slot A id, that turn an algorithm's feedback all the way
// up; empty for the algorithms that feed nothing back.
std::vector<std::pair<juce::String, float>> maximumFeedback (int algorithm)
{
    switch (algorithm)
    {
        case 0:
            return {{"feedback", 0.8f}};
        case 6:
            return {{"ot_feedback", 1.05f}};
        case 7:
            return {{"po_decay", 0.95f}, {"po_shimmer", 1.0f}};
        case 9:
            return {{"gh_feedback", 0.85f}};
        default:
            return {};
    }
}

// Renders `input` in blocks, calling `afterBlock` with each block's index.
template <typename AfterBlock>
juce::AudioBuffer<float> renderBlockByBlock (QuorvaleFXProcessor& processor, const juce::AudioBuffer<float>& input,
                                             AfterBlock&& afterBlock)
{
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        const auto n = juce::jmin (blockSize, input.getNumSamples() - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, n);
        processor.processBlock (block, midi);
        afterBlock (start / blockSize);
    }
    return output;
}

// Renders `input` block by block; true in `limited` when the limiter acted in
// any block, which at these quiet levels only a non-finite sample makes it do.
juce::AudioBuffer<float> renderWatchingTheLimiter (QuorvaleFXProcessor& processor,
                                                   const juce::AudioBuffer<float>& input, bool& limited)
{
    limited = false;
    return renderBlockByBlock (processor, input, [&] (int) { limited = limited || processor.limiterEngaged.load(); });
}

// The limiter turns a non-finite sample into exactly 0, which noise with the
// dry signal mixed in never is; so these are the samples where one got through.
int silencedSamples (const juce::AudioBuffer<float>& output)
{
    int count = 0;
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
            count += juce::exactlyEqual (output.getSample (ch, i), 0.0f) ? 1 : 0;
    return count;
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

TEST (NonFiniteRecovery, OnlyInfiniteNotANumberAndHugeSamplesAreTouched)
{
    const auto fromBits = [] (std::uint32_t bits)
    {
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    };

    // What the mending of a slot's block and the input's bound make of each
    // value; every other kind keeps its exact bits, signed zero and denormals
    // too.
    struct Case
    {
        float in, zeroed, held;
    };
    const auto largest = std::numeric_limits<float>::max();
    const auto bound = non_finite::maxInputMagnitude;
    const Case cases[] = {
        {0.5f, 0.5f, 0.5f},
        {-0.0f, -0.0f, -0.0f},
        {fromBits (0x00000001u), fromBits (0x00000001u), fromBits (0x00000001u)}, // smallest denormal
        {fromBits (0x807fffffu), fromBits (0x807fffffu), fromBits (0x807fffffu)}, // largest negative denormal
        {std::numeric_limits<float>::min(), std::numeric_limits<float>::min(), std::numeric_limits<float>::min()},
        {-bound, -bound, -bound},
        {std::nextafter (bound, largest), std::nextafter (bound, largest), bound},
        {-3.0e9f, -3.0e9f, -bound},
        {largest, largest, bound},
        {-largest, -largest, -bound},
        {infinity, 0.0f, 0.0f},
        {-infinity, 0.0f, 0.0f},
        {notANumber, 0.0f, 0.0f},
        {fromBits (0xffc00001u), 0.0f, 0.0f}, // a negative NaN with a payload
        {fromBits (0x7f800001u), 0.0f, 0.0f}, // a signalling NaN
    };

    // Each value at every position of a block that is long enough for the
    // scan's vector body and its tail.
    for (const auto& c : cases)
        for (const auto length : {1, 7, 16, 37})
            for (int at = 0; at < length; ++at)
                for (const auto holding : {false, true})
                {
                    std::vector<float> block ((size_t) length, 0.25f);
                    block[(size_t) at] = c.in;
                    if (holding)
                        non_finite::holdWithinInputRange (block.data(), length);
                    else
                        non_finite::replaceWithZero (block.data(), length);

                    const auto expected = holding ? c.held : c.zeroed;
                    ASSERT_EQ (std::memcmp (&block[(size_t) at], &expected, sizeof (float)), 0)
                        << "value " << c.in << " at " << at << " of " << length << (holding ? ", held" : ", zeroed");
                    for (int i = 0; i < length; ++i)
                    {
                        if (i != at)
                        {
                            ASSERT_EQ (block[(size_t) i], 0.25f);
                        }
                    }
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

        // Left to play with bad state, the record mends itself before any of
        // it reaches the output stage; a clear after that still leaves it well.
        poisonRecord (engineOf (*poisoned, c), c.algorithm, notANumber);
        EXPECT_EQ (silencedSamples (render (*poisoned, before, blockSize)), 0)
            << describe (c) << ": bad state reached the output";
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

TEST (NonFiniteRecovery, AHugeFiniteSampleSilencesNothingBeyondTheBlocksItArrivesIn)
{
    struct Hit
    {
        const char* what;
        float value;
        int length; // samples on both channels
        float inGainDb;
        bool atMaximumFeedback;
    };

    // The first turns infinite in the input gain; the others stay finite
    // there and can only overflow inside an algorithm's sums and feedback.
    const Hit hits[] = {
        {"one sample of 3e38 at +24 dB", 3.0e38f, 1, 24.0f, false},
        {"one sample of the largest float at 0 dB", std::numeric_limits<float>::max(), 1, 0.0f, false},
        {"a burst of the largest float", std::numeric_limits<float>::max(), 300, 0.0f, false},
        {"a burst of 1e30 at maximum feedback", 1.0e30f, 300, 0.0f, true},
        {"a burst of the largest float at maximum feedback", std::numeric_limits<float>::max(), 300, 0.0f, true},
    };

    // Six seconds of steady noise before the hit, so that every algorithm
    // plays back what it recorded (the granular reads five seconds back), and
    // two seconds after it.
    constexpr int hitAt = 6 * 48000 + 100;
    auto input = makeNoise (2, 8 * 48000, 0.05f, 6);

    for (const auto& hit : hits)
    {
        auto withHit = input;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = hitAt; i < hitAt + hit.length; ++i)
                withHit.setSample (ch, i, hit.value);
        const auto lastBlockOfTheHit = (hitAt + hit.length - 1) / blockSize;
        const auto firstBlockToCheck = lastBlockOfTheHit + 2;

        for (const auto& c : everyAlgorithmInEitherSlot())
        {
            const auto what = describe (c) + ", " + hit.what;
            // The twin hears the same noise without the hit. Wet only, so that
            // a slot left with bad state cannot hide behind the dry signal.
            auto processor = makeProcessor (c);
            auto twin = makeProcessor (c);
            for (auto* p : {processor.get(), twin.get()})
            {
                setParameter (*p, "mix", 1.0f);
                setParameter (*p, "in_gain", hit.inGainDb);
                if (hit.atMaximumFeedback)
                    for (const auto& [id, value] : maximumFeedback (c.algorithm))
                        setParameter (*p, c.inSlotB ? id + "_b" : id, value);
            }

            // Up to the end of the hit, then on: the hit may need the slots'
            // mending while it lasts, but nothing it left behind may need it
            // again (a finite but huge value kept in a ring would overflow
            // again each time it is played back).
            const auto hitEnds = (lastBlockOfTheHit + 1) * blockSize;
            auto output = render (*processor, slice (withHit, 0, hitEnds), blockSize);
            const auto mendedDuringTheHit = mendedBlocks (*processor);
            append (output, render (*processor, slice (withHit, hitEnds, withHit.getNumSamples()), blockSize));
            EXPECT_EQ (mendedBlocks (*processor) - mendedDuringTheHit, 0u) << what << ": blocks mended after the hit";
            const auto fromTwin = render (*twin, input, blockSize);

            // Granular and slicing algorithms leave gaps of their own; where the
            // twin sounds, the hit run must sound too.
            EXPECT_TRUE (allFinite (output)) << what;
            for (int start = firstBlockToCheck * blockSize; start + blockSize <= output.getNumSamples();
                 start += blockSize)
                for (int ch = 0; ch < 2; ++ch)
                {
                    const auto expected = fromTwin.getRMSLevel (ch, start, blockSize);
                    const auto rms = output.getRMSLevel (ch, start, blockSize);
                    if (expected >= 0.005f && !(rms >= 0.25f * expected))
                    {
                        ADD_FAILURE() << what << ": RMS " << rms << " where the twin has " << expected
                                      << " from sample " << start << " on channel " << ch;
                        start = output.getNumSamples();
                        break;
                    }
                }
        }
    }
}

TEST (NonFiniteRecovery, ARecordThatWentNonFiniteMendsItselfWithoutAClear)
{
    const auto before = makeNoise (2, 14400, 0.1f, 7);
    const auto after = makeNoise (2, 48000, 0.1f, 8);

    for (const auto value : {notANumber, infinity, -infinity})
        for (const auto& c : everyAlgorithmInEitherSlot())
        {
            const auto what = describe (c) + " holding " + std::to_string (value);
            auto processor = makeProcessor (c);
            render (*processor, before, blockSize);
            poisonRecord (engineOf (*processor, c), c.algorithm, value);

            const auto output = render (*processor, after, blockSize);

            EXPECT_EQ (silencedSamples (output), 0) << what;
            // An infinity can come out finite (a saturator takes it to full
            // scale) and then needs no mending; not a number never does.
            if (std::isnan (value))
            {
                EXPECT_FALSE (holdsNonFinite (engineOf (*processor, c), c.algorithm)) << what;
                // What the hit tests rely on: the mending is counted.
                EXPECT_GT (engineOf (*processor, c).mendedBlocks, 0u) << what;
            }
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_GT (output.getRMSLevel (ch, blockSize, blockSize), 0.01f) << what << ": the second block";
        }
}
