/*
 * Drives the looper kernel through processOtis on a directly configured OtisState, and checks its
 * output, its ring, its read and write positions and the visualizer values it publishes. Each test
 * builds a fresh state with makeOtis. Most then fill or freeze the ring so the read side can be
 * checked alone, and run audio through runInBlocks. The loop spans loopLength times ringLength
 * samples from the start of the ring, and the expected counts imply a ring of six seconds at each
 * tested rate. The last test reaches the same kernel through the full processor in both slots.
 */
#include "engine/kernels/OtisKernel.h"
#include "KernelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace kernel_testing;

namespace
{
// A prepared looper that plays its loop plainly: no drive, full width, wet only.
std::unique_ptr<OtisState> makeOtis (double sampleRate = 44100.0)
{
    // With feedback 1, drive 0 and blend 1, a sample written into the loop comes back at its own
    // level and no dry input reaches the output, which the impulse test relies on.
    auto state = std::make_unique<OtisState>();
    prepareOtis (*state, sampleRate, 512);
    state->on = true;
    state->frozen = false;
    state->blend = 1.0f;
    state->loopLength = 0.05f;
    state->speed = 1.0f;
    state->feedback = 1.0f;
    state->drive = 0.0f;
    state->width = 1.0f;
    return state;
}

juce::AudioBuffer<float> run (OtisState& state, const juce::AudioBuffer<float>& input, int blockSize = 512)
{
    // The default block size 512 matches the size passed to prepareOtis; the stress test also
    // feeds sizes from 1 to 4096.
    return runInBlocks (processOtis, state, input, blockSize);
}

// The cast truncates toward zero. At 44100 Hz with loopLength 0.05 this gives 0.05 × 264600 =
// 13230 samples.
int loopSamples (const OtisState& state) { return (int) ((double) state.loopLength * state.ringLength); }

// Left holds index x 1e-4, right its negative; then the loop is frozen.
void fillLoopWithRamp (OtisState& state)
{
    // The whole ring is filled, not just the loop, so any position holds index × 1e-4. A linear
    // read between neighbours at a fractional index f still gives f × 1e-4.
    for (int i = 0; i < state.ringLength; ++i)
    {
        state.ring.setSample (0, i, (float) i * 1.0e-4f);
        state.ring.setSample (1, i, (float) i * -1.0e-4f);
    }
    // While frozen the kernel writes no input into the ring, so the ramp survives playback; the
    // freeze test checks that the ring and write index stay unchanged.
    state.frozen = true;
}

} // namespace

TEST (OtisKernel, ImpulseComesBackOnceEveryLoop)
{
    struct Case
    {
        double sampleRate;
        float loopLength;
        // loopLength × ringLength: 0.05 × 264600, 0.5 × 288000 and 1.0 × 264600.
        int expectedLoop;
    };

    for (const auto& c : {Case{44100.0, 0.05f, 13230}, Case{48000.0, 0.5f, 144000}, Case{44100.0, 1.0f, 264600}})
    {
        SCOPED_TRACE (c.expectedLoop);
        auto otis = makeOtis (c.sampleRate);
        otis->loopLength = c.loopLength;

        // Two full laps plus ten samples, so the impulse should reappear exactly twice, at
        // expectedLoop and 2 × expectedLoop.
        const auto length = 2 * c.expectedLoop + 10;
        const auto output = run (*otis, makeImpulse (2, length, 0, 0.5f));

        for (int i = 0; i < length; ++i)
        {
            // Sample 0 stays silent because blend 1 removes the dry impulse and the loop holds
            // nothing yet. With feedback 1 the stored impulse then returns at the full 0.5 on
            // every lap.
            const auto expected = (i > 0 && i % c.expectedLoop == 0) ? 0.5f : 0.0f;
            ASSERT_EQ (output.getSample (0, i), expected) << "sample " << i;
            ASSERT_EQ (output.getSample (1, i), expected) << "sample " << i;
        }

        EXPECT_FLOAT_EQ (otis->visualizer.regionStart.load(), 0.0f);
        // The region is reported as fractions of the ring: start 0 and, for the first case, 13230
        // / 264600 = 0.05.
        EXPECT_FLOAT_EQ (otis->visualizer.regionLength.load(), (float) c.expectedLoop / (float) otis->ringLength);
        // The head sits a few samples into its third lap; nothing else is marked.
        EXPECT_FLOAT_EQ (otis->visualizer.markers[0].load(), 10.0f / (float) otis->ringLength);
        // -1 marks an unused marker slot.
        EXPECT_EQ (otis->visualizer.markers[1].load(), -1.0f);
    }
}

TEST (OtisKernel, FeedbackAboveOneStopsGrowingAtTheClamp)
{
    auto otis = makeOtis();
    // 1.05 is the top of ot_feedback's range, where each lap raises the stored level.
    otis->feedback = 1.05f;
    const auto loop = loopSamples (*otis);

    juce::AudioBuffer<float> input (2, loop * 30);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (input.getWritePointer (c), c == 0 ? 0.3f : -0.3f, input.getNumSamples());

    const auto output = run (*otis, input);
    EXPECT_TRUE (allFinite (output));

    for (int c = 0; c < 2; ++c)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (otis->ring.getReadPointer (c), loop);
        const auto magnitude = juce::jmax (std::abs (range.getStart()), std::abs (range.getEnd()));
        // Adding ±0.3 each lap with gain 1.05 would pass 1.5 after about five of the 30 laps, so a
        // ring peak of exactly 1.5 shows the stored level is clamped there.
        EXPECT_EQ (magnitude, 1.5f) << "channel " << c;
    }

    // The rest of the ring lies outside the loop and was never written.
    EXPECT_EQ (otis->ring.getMagnitude (loop, otis->ringLength - loop), 0.0f);
}

TEST (OtisKernel, HeadPlaysTheLoopAtItsSpeed)
{
    struct Case
    {
        const char* name;
        float speed;
        double startHead;
        std::function<double (int n, int loop)> expectedIndex; // fractional loop index read at sample n
    };

    // Backward: at n = 1 the head has already wrapped to loop − 1 instead of leaving the loop.
    // Half speed needs no wrap, because the longest run of 18230 samples only reaches index 9115
    // of the 13230-sample loop. Standing at speed 0 stays on 10.25, between two ring entries.
    const Case cases[]{
        {"forward", 1.0f, 0.0, [] (int n, int loop) { return (double) (n % loop); }},
        {"backward", -1.0f, 0.0, [] (int n, int loop) { return (double) ((loop - n % loop) % loop); }},
        {"double speed", 2.0f, 0.0, [] (int n, int loop) { return (double) ((2 * n) % loop); }},
        {"half speed", 0.5f, 0.0, [] (int n, int) { return n * 0.5; }},
        {"standing", 0.0f, 10.25, [] (int, int) { return 10.25; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto otis = makeOtis();
        fillLoopWithRamp (*otis);
        otis->speed = c.speed;
        // The start head only matters for the standing case, whose value has to be read between
        // ring entries 10 and 11.
        otis->readHead = c.startHead;
        const auto loop = loopSamples (*otis);

        const auto length = loop + 5000;
        // The input is silent and the loop is frozen, so the output is only the ramp as the head
        // reads it.
        const auto output = run (*otis, silence (length));

        for (int n = 0; n < length; n += 7)
        {
            const auto expected = c.expectedIndex (n, loop) * 1.0e-4;
            // The 2e-6 tolerance covers float rounding of values up to about 13229 × 1e-4 ≈ 1.32.
            ASSERT_NEAR (output.getSample (0, n), expected, 2.0e-6) << "sample " << n;
            ASSERT_NEAR (output.getSample (1, n), -expected, 2.0e-6) << "sample " << n;
        }
    }
}

TEST (OtisKernel, OffStandsStillAndResumesWhereItStopped)
{
    auto interrupted = makeOtis();
    auto straight = makeOtis();
    interrupted->feedback = straight->feedback = 0.8f;
    interrupted->speed = straight->speed = 0.7f;
    interrupted->drive = straight->drive = 0.3f;

    const auto before = makeNoise (2, 20000, 0.4f, 1);
    const auto during = makeNoise (2, 9000, 0.4f, 2);
    const auto after = makeNoise (2, 20000, 0.4f, 3);

    run (*interrupted, before);
    // Both loopers get identical settings and input, so they hold the same state before one is
    // switched off.
    run (*straight, before);

    const auto ringBefore = interrupted->ring;
    const auto headBefore = interrupted->readHead;
    const auto writeBefore = interrupted->writeIndex;

    interrupted->on = false;
    // With on false the input must come back sample for sample, and the head, write index and ring
    // must stay as they were.
    EXPECT_TRUE (buffersEqual (run (*interrupted, during), during));
    EXPECT_EQ (interrupted->readHead, headBefore);
    EXPECT_EQ (interrupted->writeIndex, writeBefore);
    EXPECT_TRUE (buffersEqual (interrupted->ring, ringBefore));

    interrupted->on = true;
    // Resuming from untouched state makes the interrupted looper match one that never paused,
    // block for block.
    EXPECT_TRUE (buffersEqual (run (*interrupted, after), run (*straight, after)));
}

TEST (OtisKernel, ShrinkingTheLoopFoldsTheNextWriteIntoIt)
{
    auto otis = makeOtis();
    otis->loopLength = 0.5f;
    otis->feedback = 0.0f; // the loop then stores the input itself
    // loopLength 0.5 gives a 132300-sample loop, so 100000 silent samples leave the write index at
    // 100000 without wrapping.
    run (*otis, silence (100000));
    ASSERT_EQ (otis->writeIndex, 100000);

    otis->loopLength = 0.05f;
    run (*otis, makeImpulse (2, 2, 0, 0.25f));

    // The shrunken loop is 13230 samples, so the first write lands at 100000 % 13230 = 7390 rather
    // than at the stale index beyond the loop.
    EXPECT_EQ (otis->ring.getSample (0, 100000 % 13230), 0.25f);
    EXPECT_EQ (otis->ring.getSample (0, 100000), 0.0f);
    EXPECT_EQ (otis->writeIndex, 1); // back to 0 after the folded write, then one more
    // writePosition is the write index as a fraction of the ring, here 1 / 264600.
    EXPECT_FLOAT_EQ (otis->visualizer.writePosition.load(), 1.0f / (float) otis->ringLength);
}

TEST (OtisKernel, FreezeRepeatsTheLoopUnchanged)
{
    auto otis = makeOtis();
    otis->feedback = 0.6f;
    otis->drive = 0.5f;
    run (*otis, makeNoise (2, 30000, 0.4f));

    const auto ringBefore = otis->ring;
    const auto writeBefore = otis->writeIndex;
    otis->frozen = true;
    const auto output = run (*otis, makeNoise (2, 2 * loopSamples (*otis), 0.4f, 9));

    // A frozen loop keeps its ring and write index even while fresh noise arrives.
    EXPECT_TRUE (buffersEqual (otis->ring, ringBefore));
    EXPECT_EQ (otis->writeIndex, writeBefore);

    // Played at speed 1, the frozen loop gives the same wet signal every loop.
    const auto loop = loopSamples (*otis);
    for (int n = 0; n < loop; n += 11)
        ASSERT_EQ (output.getSample (0, n), output.getSample (0, n + loop)) << "sample " << n;
}

TEST (OtisKernel, DriveSaturatesToAtMostNinetyPercent)
{
    struct Case
    {
        float drive;
        bool saturates;
    };

    for (const auto& c :
         {Case{0.0f, false}, Case{0.001f, false}, Case{0.0011f, true}, Case{0.5f, true}, Case{1.0f, true}})
    {
        SCOPED_TRACE (c.drive);
        auto otis = makeOtis();
        const auto loop = loopSamples (*otis);
        // A sweep from -1.5 to 1.5 on the left, its mirror on the right.
        for (int i = 0; i < loop; ++i)
        {
            // i runs from 0 to loop − 1, so the sweep hits both ends exactly: -1.5 at i = 0 and
            // 1.5 at i = loop − 1.
            const auto value = -1.5f + 3.0f * (float) i / (float) (loop - 1);
            otis->ring.setSample (0, i, value);
            otis->ring.setSample (1, i, -value);
        }
        otis->frozen = true;
        otis->drive = c.drive;

        const auto output = run (*otis, silence (loop));
        // Drive sets the tanh gain k. For example, drive 0.5 gives k = 3, so a stored 1.5 plays as
        // 0.9 × tanh(4.5), just under 0.9.
        const auto k = c.drive * 4.0f + 1.0f;

        for (int n = 0; n < loop; ++n)
        {
            const auto stored = otis->ring.getSample (0, n);
            const auto expected = c.saturates ? 0.9f * std::tanh (k * stored) : stored;
            ASSERT_NEAR (output.getSample (0, n), expected, 1.0e-6f) << "sample " << n;
            ASSERT_NEAR (output.getSample (1, n), -expected, 1.0e-6f) << "sample " << n;
        }

        // Unshaped output still reaches 1.5, so the 0.9 bound holds only in the saturating cases.
        EXPECT_EQ (output.getMagnitude (0, loop) <= 0.9f, c.saturates);
    }
}

TEST (OtisKernel, WidthFoldsTheLoopTowardsMono)
{
    auto otis = makeOtis();
    fillLoopWithRamp (*otis);
    // Width 0 keeps only the mid. The ramp's right channel is the negated left, so the mid is zero
    // everywhere.
    otis->width = 0.0f;
    const auto output = run (*otis, silence (4000));
    for (int n = 0; n < 4000; ++n)
        ASSERT_NEAR (output.getSample (0, n), 0.0f, 1.0e-7f); // left and right cancel in the mid

    otis->width = 0.5f;
    otis->readHead = 1000.0;
    const auto half = run (*otis, silence (1));
    // At head 1000 the stored pair is 0.1 and -0.1. Mid 0 plus half of the 0.1 side gives 0.05 on
    // the left and -0.05 on the right.
    EXPECT_NEAR (half.getSample (0, 0), 0.05f, 1.0e-6f);
    EXPECT_NEAR (half.getSample (1, 0), -0.05f, 1.0e-6f);
}

TEST (OtisKernel, DisplayShowsThePeaksWrittenIntoTheLoop)
{
    auto otis = makeOtis();
    otis->feedback = 0.0f; // the loop then stores the input itself
    const auto input = makeNoise (2, 12000, 0.5f);
    // Blocks of 700 do not divide 12000, so the last block is partial. 12000 is under the
    // 13230-sample loop, so no write wraps.
    run (*otis, input, 700);

    // The visualizer bins must equal bins computed straight from the input, as if it had been
    // recorded into a ring of this length.
    expectSameBins (otis->visualizer, *binsOfRecording (input, input.getNumSamples(), otis->ringLength));
    EXPECT_FLOAT_EQ (otis->visualizer.writePosition.load(), 12000.0f / (float) otis->ringLength);
}

TEST (OtisKernel, SurvivesExtremeSettingsBlockSizesAndChannelCounts)
{
    struct Setting
    {
        float loopLength, speed, feedback, drive, blend, width;
    };

    // The rows pair extremes: reversed double speed with clamped feedback and full drive, the
    // longest loop at double speed with blend 0, and a standing head with no feedback.
    const Setting settings[]{{0.05f, -2.0f, 1.05f, 1.0f, 1.0f, 1.0f},
                             {1.0f, 2.0f, 1.05f, 0.0f, 0.0f, 0.0f},
                             {0.05f, 0.0f, 0.0f, 1.0f, 0.5f, 0.3f}};

    for (const auto& setting : settings)
        for (const auto channels : {1, 2, 3})
            for (const auto blockSize : {1, 7, 64, 4096})
            {
                SCOPED_TRACE (juce::String (channels) + " channels, blocks of " + juce::String (blockSize));
                auto otis = makeOtis (22050.0);
                otis->loopLength = setting.loopLength;
                otis->speed = setting.speed;
                otis->feedback = setting.feedback;
                otis->drive = setting.drive;
                otis->blend = setting.blend;
                otis->width = setting.width;

                auto input = makeStressInput (channels, blockSize);

                auto output = run (*otis, input, blockSize);
                otis->frozen = true;
                // The second pass replays the first output through the frozen loop. The third then
                // shrinks the loop below the current write index while writing, which exercises
                // the fold for every channel count and block size.
                output = run (*otis, output, blockSize);
                otis->loopLength = 0.05f; // shrinks below the write index
                otis->frozen = false;
                output = run (*otis, output, blockSize);

                expectFiniteWithSilentThirdChannel (output, channels);
            }

    // A buffer with no channels must write nothing, so the write index stays at 0.
    juce::AudioBuffer<float> noChannels (0, 64);
    auto otis = makeOtis();
    processOtis (*otis, noChannels);
    EXPECT_EQ (otis->writeIndex, 0);
}

TEST (OtisKernel, RunsInEitherSlotThroughTheProcessor)
{
    QuorvaleFXProcessor processor;
    selectAlgorithms (processor, 6, 6);
    setParameters (processor, {{"mix", 1.0f},
                               {"width", 1.0f},
                               {"ot_loop", 0.05f},
                               {"ot_speed", 1.0f},
                               {"ot_feedback", 1.0f},
                               {"ot_drive", 0.0f},
                               // Slot B passes slot A's output through untouched but must still map its
                               // own parameters.
                               {"mix_b", 0.0f},
                               {"ot_loop_b", 0.25f},
                               {"ot_speed_b", -1.5f},
                               {"ot_feedback_b", 0.5f},
                               {"ot_drive_b", 0.7f},
                               {"width_b", 0.4f}});
    processor.prepareToPlay (44100.0, 512);

    // The impulse's echo is expected at 13230, one 0.05 loop at 44100 Hz; the extra 600 samples
    // run past it.
    const auto output = render (processor, makeImpulse (2, 13230 + 600, 0, 0.5f), 512);
    EXPECT_NEAR (output.getSample (0, 13230), 0.5f, 1.0e-6f);
    EXPECT_NEAR (output.getSample (1, 13230), 0.5f, 1.0e-6f);
    EXPECT_NEAR (output.getMagnitude (0, 13230), 0.0f, 1.0e-6f); // both channels, up to the echo

    // slotEngines[1] is slot B. mix_b arrives as blend 0 and width_b as width, and the state stays
    // on even though it adds nothing to the output.
    const auto& b = processor.slotEngines[1].otis;
    EXPECT_FLOAT_EQ (b.loopLength, 0.25f);
    EXPECT_FLOAT_EQ (b.speed, -1.5f);
    EXPECT_FLOAT_EQ (b.feedback, 0.5f);
    EXPECT_FLOAT_EQ (b.drive, 0.7f);
    EXPECT_FLOAT_EQ (b.width, 0.4f);
    EXPECT_FLOAT_EQ (b.blend, 0.0f);
    EXPECT_TRUE (b.on);
}
