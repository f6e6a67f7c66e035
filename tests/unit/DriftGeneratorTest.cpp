/*
 * Unit tests for DriftGenerator, which moves each voice's value from a start toward a randomly
 * drawn target over a randomly drawn duration, on a curve that is flat at both ends. The tests
 * read and overwrite its public per-voice arrays (values, phases, startValues, targetValues,
 * phaseIncrements) and its Random to predict or force each move. prepare must run before advance;
 * without it the voices never move.
 */
#include "engine/DriftGenerator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// 512-sample blocks at 48 kHz are what put the end of a six-second move (288000 samples) inside
// block 563.
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
} // namespace

TEST (DriftGenerator, StaysAtZeroUntilPrepared)
{
    DriftGenerator generator;

    // 2000 blocks is about 21 s, longer than the longest possible move of 9 s, so any motion
    // without prepare would show here.
    for (int block = 0; block < 2000; ++block)
        generator.advance (blockSize);

    for (int i = 0; i < DriftGenerator::numVoices; ++i)
    {
        EXPECT_EQ (generator.values[i], 0.0f);
        EXPECT_EQ (generator.phases[i], 0.0);
    }
}

TEST (DriftGenerator, PrepareDrawsTargetThenDurationForEachVoiceInTurn)
{
    DriftGenerator generator;
    generator.random.setSeed (777);
    // A second Random with the same seed predicts each draw, so swapping target and duration, or
    // drawing all targets first, makes the comparisons fail.
    juce::Random expected (777);

    generator.prepare (rate);

    for (int i = 0; i < DriftGenerator::numVoices; ++i)
    {
        const auto target = 2.0f * expected.nextFloat() - 1.0f;
        // Durations fall in [3, 9) s and the increment is per sample: 3 s at 48 kHz gives
        // 1/144000.
        const auto seconds = expected.nextFloat() * 6.0f + 3.0f;
        EXPECT_EQ (generator.values[i], 0.0f);
        EXPECT_EQ (generator.startValues[i], 0.0f);
        EXPECT_EQ (generator.targetValues[i], target) << "voice " << i;
        EXPECT_DOUBLE_EQ (generator.phaseIncrements[i], 1.0 / (seconds * rate)) << "voice " << i;
        EXPECT_GE (seconds, 3.0f);
        EXPECT_LT (seconds, 9.0f);
    }
}

// A six-second move in 512-sample blocks at 48 kHz ends inside block 563; the
// next move starts with the 256 samples that block ran past the end.
TEST (DriftGenerator, SixSecondMoveWrapsInBlock563AndCarriesTheOvershoot)
{
    DriftGenerator generator;
    generator.prepare (rate);
    // Forces voice 0's first move to last exactly 6 s, whatever duration prepare drew.
    generator.phaseIncrements[0] = 1.0 / (6.0 * rate);
    const auto firstTarget = generator.targetValues[0];

    for (int block = 1; block <= 562; ++block)
    {
        generator.advance (blockSize);
        ASSERT_LT (generator.phases[0], 1.0) << "block " << block;
        ASSERT_EQ (generator.startValues[0], 0.0f) << "block " << block;
    }

    // Zero slope at the end of a move: the curve sits right at its target.
    EXPECT_NEAR (generator.values[0], firstTarget, 1.0e-4f);

    // Copying the generator's current seed makes this Random produce the same two draws the
    // generator takes when voice 0 wraps.
    juce::Random expected (generator.random.getSeed());
    const auto nextTarget = 2.0f * expected.nextFloat() - 1.0f;
    const auto nextSeconds = expected.nextFloat() * 6.0f + 3.0f;

    generator.advance (blockSize); // block 563

    EXPECT_EQ (generator.startValues[0], firstTarget);
    EXPECT_EQ (generator.targetValues[0], nextTarget);
    EXPECT_DOUBLE_EQ (generator.phaseIncrements[0], 1.0 / (nextSeconds * rate));
    EXPECT_NEAR (generator.phases[0], 256.0 / (6.0 * rate), 1.0e-12);
    // Continuous across the move: it starts where the last one ended.
    EXPECT_NEAR (generator.values[0], firstTarget, 1.0e-5f);
}

TEST (DriftGenerator, HalfwayThroughAMoveIsHalfwayBetweenStartAndTarget)
{
    DriftGenerator generator;
    generator.prepare (rate);
    generator.startValues[2] = -0.4f;
    generator.targetValues[2] = 0.8f;
    generator.phases[2] = 0.0;
    // Half a phase per block: one 512-sample advance lands on phase 0.5, where the curve is
    // midway, -0.4 + 0.5 × 1.2 = 0.2.
    generator.phaseIncrements[2] = 0.5 / blockSize;

    generator.advance (blockSize);

    EXPECT_DOUBLE_EQ (generator.phases[2], 0.5);
    EXPECT_FLOAT_EQ (generator.values[2], 0.2f);
}

TEST (DriftGenerator, VoicesStayInRangeAndMoveSmoothlyOverMinutes)
{
    DriftGenerator generator;
    generator.prepare (rate);
    float previous[DriftGenerator::numVoices]{};
    auto largestStep = 0.0f;

    for (int block = 0; block < (int) (600.0 * rate / blockSize); ++block)
    {
        generator.advance (blockSize);
        for (int i = 0; i < DriftGenerator::numVoices; ++i)
        {
            ASSERT_GE (generator.values[i], -1.0f);
            ASSERT_LE (generator.values[i], 1.0f);
            largestStep = std::max (largestStep, std::abs (generator.values[i] - previous[i]));
            previous[i] = generator.values[i];
        }
    }

    // The steepest possible step: a full swing of 2 over 3 s, eased by pi/2.
    const auto steepest = 2.0f * juce::MathConstants<float>::halfPi * blockSize / (3.0f * (float) rate);
    EXPECT_LE (largestStep, steepest * 1.01f);
    EXPECT_GT (largestStep, 0.0f);
}
