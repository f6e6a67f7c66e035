/*
 * Exercises the Cranes kernel, which records input into a ring and plays it back through a read
 * head looping over a region set by start, length and speed, each followed by a smoother. Helpers
 * prepare a state at a chosen rate and fill the ring with a ramp whose values encode their own
 * index. Scaling silent-input output by the ring length then recovers the exact position read. The
 * tests cover head movement, wrapping, folding into the loop, the 64-sample minimum loop,
 * smoothing time, the off state, extreme settings and the processor's parameter mapping.
 */
#include "engine/kernels/CranesKernel.h"
#include "KernelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace kernel_testing;

namespace
{
// Prepares for the given rate with 512-sample blocks and sets every control explicitly: on,
// recording, full blend and width, the whole ring as the loop, unit speed and no smoothing. The
// tests rely on ring lengths of 352800 samples at 44100 Hz, 800 at 100 Hz and 16000 at 2000 Hz.
std::unique_ptr<CranesState> makeCranes (double sampleRate = 44100.0)
{
    auto state = std::make_unique<CranesState>();
    prepareCranes (*state, sampleRate, 512);
    state->on = true;
    state->frozen = false;
    state->blend = 1.0f;
    state->loopStart = 0.0f;
    state->loopLength = 1.0f;
    state->speed = 1.0f;
    state->smooth = 0.0f;
    state->width = 1.0f;
    return state;
}

// Records ring[i] = i / ringLength in both channels through the whole ring,
// then freezes it, so every wet sample names the ring index it was read from.
void recordIndexRamp (CranesState& state)
{
    juce::AudioBuffer<float> block (2, state.ringLength);
    for (int i = 0; i < state.ringLength; ++i)
        for (int c = 0; c < 2; ++c)
            block.setSample (c, i, (float) i / (float) state.ringLength);
    recordThenFreeze (processCranes, state, block);
}

// Sets the targets and the smoothers alike so playback starts settled.
void settle (CranesState& state, float start, float length, float speed)
{
    state.loopStart = start;
    state.loopLength = length;
    state.speed = speed;
    // Without also setting the smoothed values, the first samples would glide from the old
    // settings and break the exact position checks.
    state.smoothedStart = start;
    state.smoothedLength = length;
    state.smoothedSpeed = speed;
}

// The ring positions read during numSamples samples of silent input.
std::vector<double> readPositions (CranesState& state, int numSamples)
{
    const auto block = runSilence (processCranes, state, numSamples);

    std::vector<double> positions;
    for (int i = 0; i < numSamples; ++i)
        positions.push_back ((double) block.getSample (0, i) * state.ringLength);
    return positions;
}

// How far apart two positions are along a loop of the given length. Loop
// lengths such as 0.05 of the ring are not whole samples, so a read that
// lands on the loop's end is as right as one on its start.
double loopDistance (double a, double b, double loop)
{
    // For a loop of 10, positions 9.99 and 0 differ by 9.99, which folds to a distance of 0.01.
    const auto d = std::fmod (std::abs (a - b), loop);
    return std::min (d, loop - d);
}

// In samples of ring position.
constexpr double positionTolerance = 0.05;
} // namespace

TEST (CranesKernel, FullLoopAtUnitSpeedReadsTheSampleJustRecorded)
{
    auto cranes = makeCranes();
    const auto input = makeNoise (2, 8192, 0.5f, 3);
    auto output = input;

    // The block is a view into output, so the kernel reads each input slice and overwrites it in
    // place with its output.
    for (int start = 0; start < 8192; start += 1024)
    {
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, 1024);
        processCranes (*cranes, block);

        // The marker is the last read position, one step behind the head.
        EXPECT_DOUBLE_EQ (cranes->readHead, (double) (start + 1024));
        EXPECT_FLOAT_EQ (cranes->visualizer.markers[0].load(), (float) ((cranes->readHead - 1.0) / cranes->ringLength));
    }

    // With blend 1 and the loop spanning the whole ring at unit speed, the output matches the
    // input to within 1e-6.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8192; ++i)
            ASSERT_NEAR (output.getSample (c, i), input.getSample (c, i), 1.0e-6f)
                << "channel " << c << " sample " << i;
}

TEST (CranesKernel, NegativeSpeedPlaysBackwardsAndWrapsTheHeadToTheRingEnd)
{
    auto cranes = makeCranes();
    recordIndexRamp (*cranes);
    const auto length = cranes->ringLength;
    settle (*cranes, 0.0f, 1.0f, -1.0f);
    // The head starts 100 samples in, so reading backwards reaches index 0 after 100 samples and
    // then wraps to the ring's end.
    cranes->readHead = 100.0;

    const auto positions = readPositions (*cranes, 300);
    for (int j = 0; j < 300; ++j)
        ASSERT_NEAR (positions[(size_t) j], j <= 100 ? 100 - j : length + 100 - j, positionTolerance) << "sample " << j;
    EXPECT_NEAR (cranes->readHead, length - 200.0, 1.0e-6);
}

TEST (CranesKernel, ReadPositionIsFoldedIntoTheLoopInBothDirections)
{
    struct Case
    {
        float speed;
        double head;
    };

    // Start 0.25 and length 0.05 of 352800 samples: the loop is [88200, 105840).
    constexpr double start = 88200.0;
    // 0.05f is not exactly 0.05, so the loop is 352800 times the float's value rather than a whole
    // 17640 samples.
    const auto loop = 352800.0 * (double) 0.05f;

    // The heads start outside the loop: beyond it going backwards, at zero going forwards, at zero
    // going backwards, and beyond it at double speed.
    for (const auto& c : {Case{-1.0f, 176400.0}, Case{1.0f, 0.0}, Case{-1.0f, 0.0}, Case{2.0f, 300000.0}})
    {
        auto cranes = makeCranes();
        recordIndexRamp (*cranes);
        settle (*cranes, 0.25f, 0.05f, c.speed);
        cranes->readHead = c.head;

        const auto positions = readPositions (*cranes, 40000);
        for (int j = 0; j < 40000; ++j)
        {
            const auto p = positions[(size_t) j];
            ASSERT_GE (p, start - positionTolerance) << "speed " << c.speed << " sample " << j;
            ASSERT_LE (p, start + loop + positionTolerance) << "speed " << c.speed << " sample " << j;
            // Every read stays inside the loop, a whole number of loops away from where an
            // unfolded head at the set speed would be.
            ASSERT_LT (loopDistance (p, c.head + c.speed * j, loop), positionTolerance)
                << "speed " << c.speed << " sample " << j;
        }

        EXPECT_NEAR (cranes->visualizer.regionStart.load(), 0.25f, 1.0e-6f);
        EXPECT_NEAR (cranes->visualizer.regionLength.load(), 0.05f, 1.0e-6f);
    }
}

TEST (CranesKernel, LoopsShorterThan64SamplesPlay64)
{
    struct Case
    {
        double sampleRate;
        int expectedLoop;
    };

    // 0.05 of a ring of 800 samples is 40; of 16000 samples it is 800.
    for (const auto& c : {Case{100.0, 64}, Case{2000.0, 800}})
    {
        auto cranes = makeCranes (c.sampleRate);
        recordIndexRamp (*cranes);
        settle (*cranes, 0.0f, 0.05f, 1.0f);

        const auto positions = readPositions (*cranes, 3 * c.expectedLoop);
        for (int j = 0; j < 3 * c.expectedLoop; ++j)
        {
            // Reads never pass the 64-sample or 800-sample end and step one sample at a time
            // around it.
            ASSERT_LT (positions[(size_t) j], c.expectedLoop + positionTolerance) << "rate " << c.sampleRate;
            ASSERT_LT (loopDistance (positions[(size_t) j], j, c.expectedLoop), positionTolerance)
                << "rate " << c.sampleRate << " sample " << j;
        }
    }
}

TEST (CranesKernel, SmoothingTimeConstantFollowsTheSmoothAmount)
{
    struct Case
    {
        float smooth;
        double timeConstantSeconds;
    };

    // In each case the time constant is 0.005 s plus one second per unit of smooth.
    for (const auto& c : {Case{0.0f, 0.005}, Case{1.0f, 1.005}, Case{0.5f, 0.505}})
    {
        auto cranes = makeCranes();
        cranes->smooth = c.smooth;
        cranes->loopStart = 0.5f;

        // After one time constant a step has covered 1 - 1/e of its way.
        const auto samples = (int) std::round (c.timeConstantSeconds * 44100.0);
        juce::AudioBuffer<float> block (2, samples);
        block.clear();
        processCranes (*cranes, block);

        // At 44100 Hz, 0.005 s is 220.5 samples and rounds to 221, so the exact value uses the
        // rounded count; the looser check, about 0.316, holds for every case.
        const auto expected = 0.5 * (1.0 - std::exp (-samples / (c.timeConstantSeconds * 44100.0)));
        EXPECT_NEAR (cranes->smoothedStart, expected, 1.0e-4) << "smooth " << c.smooth;
        EXPECT_NEAR (cranes->smoothedStart, 0.5 * (1.0 - 1.0 / std::exp (1.0)), 1.0e-3) << "smooth " << c.smooth;
        EXPECT_FLOAT_EQ (cranes->visualizer.regionStart.load(), (float) cranes->smoothedStart);
    }
}

TEST (CranesKernel, OffLeavesTheBlockAndTheHeadButKeepsRecording)
{
    auto cranes = makeCranes();
    cranes->readHead = 1234.0;
    cranes->on = false;
    const auto input = makeNoise (2, 1000, 0.5f, 8);
    auto block = input;
    // With on false, the block, the head and the speed smoother stay as they were. The input is
    // still written to the ring, and the write index advances by the block length.
    processCranes (*cranes, block);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (block.getSample (c, i), input.getSample (c, i));
    EXPECT_EQ (cranes->readHead, 1234.0);
    EXPECT_EQ (cranes->smoothedSpeed, 1.0);
    EXPECT_EQ (cranes->writeIndex, 1000);
    EXPECT_EQ (cranes->ring.getSample (1, 999), input.getSample (1, 999));
    EXPECT_EQ (cranes->visualizer.markers[0].load(), -1.0f);
}

TEST (CranesKernel, ExtremeSettingsAnyBlockSizeAndMonoStayFiniteAndInTheRing)
{
    struct Settings
    {
        float start, length, speed, smooth, width, blend;
        double sampleRate;
    };

    // Covers a zero-length loop, speeds of ±1000, a start at the ring's end and rates down to 8
    // Hz.
    const Settings cases[] = {
        {1.0f, 1.0f, 2.0f, 0.0f, 0.0f, 1.0f, 44100.0},    {1.0f, 0.05f, -2.0f, 1.0f, 1.0f, 0.0f, 48000.0},
        {0.0f, 0.05f, -2.0f, 0.0f, 1.0f, 1.0f, 192000.0}, {0.97f, 1.0f, 2.0f, 0.0f, 0.5f, 1.0f, 8.0},
        {0.5f, 0.0f, 1000.0f, 0.0f, 1.0f, 1.0f, 44100.0}, {1.0f, 0.05f, -1000.0f, 0.0f, 1.0f, 1.0f, 100.0},
    };

    for (const auto& s : cases)
        for (const auto channels : {1, 2})
            for (const auto blockSize : {0, 1, 7, 512, 5000})
            {
                auto cranes = makeCranes (s.sampleRate);
                cranes->loopStart = s.start;
                cranes->loopLength = s.length;
                cranes->speed = s.speed;
                cranes->smooth = s.smooth;
                cranes->width = s.width;
                cranes->blend = s.blend;

                // Noise at amplitude 4 with a new seed for each block; the first three blocks
                // record and the last three are frozen.
                for (int b = 0; b < 6; ++b)
                {
                    auto block = makeNoise (channels, blockSize, 4.0f, b);
                    cranes->frozen = b >= 3;
                    processCranes (*cranes, block);
                    ASSERT_TRUE (allFinite (block));
                    // The head must stay within [0, ringLength) for every speed and block size,
                    // including zero-length blocks.
                    ASSERT_GE (cranes->readHead, 0.0);
                    ASSERT_LT (cranes->readHead, (double) cranes->ringLength);
                    ASSERT_LE (cranes->visualizer.markers[0].load(), 1.0f);
                    ASSERT_GE (cranes->visualizer.writePosition.load(), 0.0f);
                }
            }
}

TEST (CranesKernel, UnpreparedOrChannelLessBlocksAreLeftAlone)
{
    // A state that was never prepared passes audio through unchanged.
    CranesState unprepared;
    auto block = makeNoise (2, 64, 0.5f);
    const auto input = block;
    processCranes (unprepared, block);
    EXPECT_EQ (block.getSample (0, 10), input.getSample (0, 10));

    auto cranes = makeCranes();
    // A block with no channels moves neither the write index nor the head.
    juce::AudioBuffer<float> empty (0, 64);
    processCranes (*cranes, empty);
    EXPECT_EQ (cranes->writeIndex, 0);
    EXPECT_EQ (cranes->readHead, 0.0);
}

TEST (CranesKernel, ProcessorMapsItsParametersInBothSlots)
{
    QuorvaleFXProcessor processor;
    selectAlgorithms (processor, 2, 2);
    // Slot A takes the plain IDs and slot B the _b IDs, with wet_only on.
    setParameters (processor, {{"wet_only", 1.0f},
                               {"cr_start", 0.5f},
                               {"cr_length", 0.05f},
                               {"cr_speed", -1.5f},
                               {"cr_smooth", 0.0f},
                               {"width", 0.25f},
                               {"cr_start_b", 0.1f},
                               {"cr_length_b", 0.2f},
                               {"cr_speed_b", 2.0f},
                               {"cr_smooth_b", 1.0f},
                               {"width_b", 0.0f},
                               {"mix_b", 0.4f}});
    processor.prepareToPlay (44100.0, 512);

    const auto output = render (processor, makeNoise (2, 44100, 0.3f), 512);
    EXPECT_TRUE (allFinite (output));

    const auto& a = processor.slotEngines[0].cranes;
    EXPECT_FLOAT_EQ (a.loopStart, 0.5f);
    EXPECT_FLOAT_EQ (a.loopLength, 0.05f);
    EXPECT_FLOAT_EQ (a.speed, -1.5f);
    EXPECT_FLOAT_EQ (a.smooth, 0.0f);
    EXPECT_FLOAT_EQ (a.width, 0.25f);
    // Slot A's blend is 1, while slot B's follows mix_b at 0.4.
    EXPECT_FLOAT_EQ (a.blend, 1.0f);
    EXPECT_NEAR (a.visualizer.regionStart.load(), 0.5f, 1.0e-4f);
    const auto marker = a.visualizer.markers[0].load();
    // The marker must fall inside slot A's loop, 0.5 to 0.55 of the ring, with a little slack.
    EXPECT_GE (marker, 0.5f);
    EXPECT_LE (marker, 0.5501f);

    const auto& b = processor.slotEngines[1].cranes;
    EXPECT_FLOAT_EQ (b.loopStart, 0.1f);
    EXPECT_FLOAT_EQ (b.loopLength, 0.2f);
    EXPECT_FLOAT_EQ (b.speed, 2.0f);
    EXPECT_FLOAT_EQ (b.smooth, 1.0f);
    EXPECT_FLOAT_EQ (b.width, 0.0f);
    EXPECT_FLOAT_EQ (b.blend, 0.4f);
    // One second with a one-second time constant: most of the way, not all.
    EXPECT_GT (b.smoothedSpeed, 1.5);
    EXPECT_LT (b.smoothedSpeed, 1.8);
}
