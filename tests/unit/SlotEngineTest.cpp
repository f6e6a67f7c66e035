/*
 * Tests the SlotEngine, its VisualizerState bookkeeping, and slot behaviour through the processor.
 * getAlgorithmStateByIndex maps algorithm indexes 0 to 10 to distinct visualizer records.
 * VisualizerState gathers a running peak per display bin and publishes it when the position leaves
 * that bin, and smooths a wet level into activity. The processor tests check ring sizes after
 * prepareToPlay, the clear request, reset, and that switching a slot to another algorithm and back
 * leaves the first algorithm's state as it was.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace testing_support;

TEST (SlotEngine, StateByIndexAnswersTheRecordsInAlgorithmOrder)
{
    SlotEngine engine;
    // Indexes outside 0 to 10 give nullptr.
    EXPECT_EQ (engine.getAlgorithmStateByIndex (-1), nullptr);
    EXPECT_EQ (engine.getAlgorithmStateByIndex (11), nullptr);
    EXPECT_EQ (engine.getAlgorithmStateByIndex (0), &engine.rpls.visualizer);
    EXPECT_EQ (engine.getAlgorithmStateByIndex (1), &engine.glut.visualizer);
    EXPECT_EQ (engine.getAlgorithmStateByIndex (10), &engine.slicer.visualizer);

    std::vector<VisualizerState*> seen;
    for (int a = 0; a < 11; ++a)
    {
        auto* state = engine.getAlgorithmStateByIndex (a);
        ASSERT_NE (state, nullptr);
        // Each of the 11 indexes yields a different record.
        EXPECT_EQ (std::find (seen.begin(), seen.end(), state), seen.end());
        seen.push_back (state);
    }
}

TEST (VisualizerState, BinsFollowTheWritePosition)
{
    VisualizerState v;
    // A zero length is held at a bin length of 1.
    v.resetBins (0);
    EXPECT_EQ (v.binLength, 1);

    // 1920 / 192 bins gives 10 samples per bin.
    v.resetBins (1920); // ten samples per bin
    v.updatePeakBin (0, -0.5f);
    v.updatePeakBin (9, 0.25f);
    // Still filling bin 0: nothing is shown for it yet.
    EXPECT_EQ (v.peakBins[0].load(), 0.0f);

    // Position 10 moves into bin 1 and publishes bin 0's peak, the absolute 0.5 from −0.5.
    v.updatePeakBin (10, 0.1f);
    EXPECT_EQ (v.peakBins[0].load(), 0.5f);
    EXPECT_EQ (v.currentBin, 1);

    // 5000 × 192 / 1920 = 500, held at the last bin, 191; bin 1's peak of 0.1 is published.
    v.updatePeakBin (5000, 0.9f); // past the end: the last bin
    EXPECT_EQ (v.currentBin, 191);
    EXPECT_EQ (v.peakBins[1].load(), 0.1f);
    // A negative position is held at bin 0, which publishes bin 191's 0.9.
    v.updatePeakBin (-3, 0.0f);
    EXPECT_EQ (v.currentBin, 0);
    EXPECT_EQ (v.peakBins[191].load(), 0.9f);
}

// The bin bookkeeping skips its division while a position stays in its bin;
// whatever the walk, the bins must read as the plain rule gives them.
TEST (VisualizerState, BinsMatchThePlainRuleForAnyWalk)
{
    juce::Random random (3);

    // Lengths below, at and above the 192-bin count, plus a long ring.
    for (const auto length : {1, 5, 191, 192, 193, 1000, 441000})
    {
        VisualizerState v;
        v.resetBins (length);
        float peaks[VisualizerState::numBins]{};
        int current = 0;
        float running = 0.0f;
        int position = 0;

        for (int step = 0; step < 20000; ++step)
        {
            // 90% of steps move forward one sample with wrap-around, 7% jump within the buffer,
            // and 3% land anywhere in [−length − 5, 2·length + 4].
            const auto choice = random.nextInt (100);
            if (choice < 90)
                position = position + 1 >= length ? 0 : position + 1;
            else if (choice < 97)
                position = random.nextInt (length);
            else
                position = random.nextInt (3 * length + 10) - length - 5; // outside the buffer
            const auto sample = random.nextFloat() * 2.0f - 1.0f;

            v.updatePeakBin (position, sample);

            // The plain rule: position × 192 / length in 64 bits, held to 0–191. On a bin change
            // it publishes the running peak and starts a new one.
            auto bin = (juce::int64) position * 192 / length;
            bin = juce::jlimit ((juce::int64) 0, (juce::int64) 191, bin);
            if ((int) bin != current)
            {
                peaks[current] = running;
                running = 0.0f;
                current = (int) bin;
            }
            running = std::max (running, std::abs (sample));

            ASSERT_EQ (v.currentBin, current) << length << " step " << step;
            // The unpublished running peak must match as well, not only the published bins.
            ASSERT_EQ (v.binPeak, running);
        }

        for (int b = 0; b < VisualizerState::numBins; ++b)
            ASSERT_EQ (v.peakBins[b].load(), peaks[b]) << length << " bin " << b;
    }
}

TEST (VisualizerState, ActivitySmoothsTheWetLevel)
{
    VisualizerState v;
    v.updateActivity (100.0f, 0);
    // A call with zero samples leaves activity unchanged.
    EXPECT_EQ (v.activity.load(), 0.0f);

    v.updateActivity (100.0f * 100.0f, 100); // level 1.5 x 10, held at 1
    // Each call moves activity 30% of the way to the level, which is held at 1, so the first step
    // from 0 gives 0.3.
    EXPECT_FLOAT_EQ (v.activity.load(), 0.3f);

    for (int block = 0; block < 3; ++block)
        v.updateActivity (0.0f, 512);
    // Silence decays activity by 0.7 per call, at 512 samples just as at 100.
    EXPECT_FLOAT_EQ (v.activity.load(), 0.3f * 0.7f * 0.7f * 0.7f);
}

// Slot A runs algorithm 1 (GLUT) at 48 kHz in 512-sample blocks.
class SlotEngineProcessor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        selectAlgorithms (processor, 1);
        processor.prepareToPlay (48000.0, 512);
    }

    void run (int blocks, float amplitude = 0.5f)
    {
        // Each call draws a new seed, so successive runs feed different noise.
        const auto input = makeNoise (2, 512 * blocks, amplitude, seed++);
        render (processor, input, 512);
    }

    QuorvaleFXProcessor processor;
    juce::int64 seed = 1;
};

TEST_F (SlotEngineProcessor, PrepareToPlaySizesBothEngines)
{
    for (auto& engine : processor.slotEngines)
    {
        // 48000 × 4.6 truncates to 220799; the GLUT ring is 10 s, and its display bins span the
        // whole ring.
        EXPECT_EQ (engine.rpls.ringLength, 220799); // 4.6 s, truncated
        EXPECT_EQ (engine.rpls.sampleRate, 48000.0);
        EXPECT_EQ (engine.glut.ringLength, 480000);
        EXPECT_EQ (engine.glut.ring.getNumChannels(), 2);
        EXPECT_EQ (engine.glut.ring.getNumSamples(), 480000);
        EXPECT_EQ (engine.glut.visualizer.binLength, 480000);
    }
}

TEST_F (SlotEngineProcessor, ClearRequestEmptiesBothEngines)
{
    selectAlgorithms (processor, 1, 1);         // GLUT in both slots
    setParameter (processor, "glut_pos", 0.0f); // so slot A hands slot B sound
    run (40);

    // Both rings must hold sound before the clear, or the test would prove nothing.
    for (auto& engine : processor.slotEngines)
        ASSERT_GT (engine.glut.ring.getMagnitude (0, engine.glut.ringLength), 0.1f);

    // With the freeze held nothing new is recorded after the clear.
    setParameter (processor, "freeze", 1.0f);
    processor.clearRequested = true;
    run (1);

    // The processor consumes the request and resets the flag.
    EXPECT_FALSE (processor.clearRequested.load());
    for (auto& engine : processor.slotEngines)
    {
        EXPECT_EQ (engine.glut.ring.getMagnitude (0, engine.glut.ringLength), 0.0f);
        // Recording restarts from the ring's start.
        EXPECT_EQ (engine.glut.writeIndex, 0);
        for (const auto& bin : engine.glut.visualizer.peakBins)
            ASSERT_EQ (bin.load(), 0.0f);
    }
}

TEST (SlotEngine, ResetEmptiesBuffersAndBinsButKeepsTheDisplay)
{
    SlotEngine engine;
    engine.prepare (44100.0, 512);
    engine.glut.density = 40.0f;
    engine.glut.position = 0.0f; // grains read what was just recorded
    engine.glut.jitter = 0.01f;
    engine.rpls.delaySamples = 20000.0f;
    engine.rpls.feedback = 0.8f;
    engine.rpls.blend = 1.0f;

    auto noise = makeNoise (2, 512, 0.8f);
    auto echoLevel = 0.0f;
    for (int block = 0; block < 50; ++block)
    {
        auto glutBlock = noise;
        // Each kernel gets its own copy of the same noise.
        processGlut (engine.glut, glutBlock);
        auto rplsBlock = noise;
        processRpls (engine.rpls, rplsBlock);
        // The RPLS echo level of the last block, for comparison after the reset.
        echoLevel = rplsBlock.getRMSLevel (0, 0, 512);
    }

    auto& glut = engine.glut;
    // Display values, spawn countdown and LFO phase taken before the reset, to show it keeps them.
    const auto markers = glut.visualizer.markers[0].load();
    const auto writePosition = glut.visualizer.writePosition.load();
    const auto activity = glut.visualizer.activity.load();
    const auto countdown = glut.spawnCountdown;
    const auto lfoPhase = engine.rpls.lfoPhase1;
    ASSERT_GE (markers, 0.0f);
    ASSERT_GT (activity, 0.0f);

    engine.reset();

    EXPECT_EQ (glut.ring.getMagnitude (0, glut.ringLength), 0.0f);
    EXPECT_EQ (glut.writeIndex, 0);
    for (const auto& grain : glut.grains)
        EXPECT_FALSE (grain.active);
    // The reset empties the grains but keeps the spawn schedule.
    EXPECT_EQ (glut.spawnCountdown, countdown);
    for (const auto& bin : glut.visualizer.peakBins)
        ASSERT_EQ (bin.load(), 0.0f);
    EXPECT_EQ (glut.visualizer.binPeak, 0.0f);
    EXPECT_EQ (glut.visualizer.markers[0].load(), markers);
    EXPECT_EQ (glut.visualizer.writePosition.load(), writePosition);
    EXPECT_EQ (glut.visualizer.activity.load(), activity);

    // RPLS: the echoes are gone (only the tap filters' own state rings out
    // once into the line), and the sweep goes on where it was.
    EXPECT_EQ (engine.rpls.lastFeedback, 0.0f);
    EXPECT_EQ (engine.rpls.lfoPhase1, lfoPhase);
    juce::AudioBuffer<float> silence (2, 30000);
    silence.clear();
    processRpls (engine.rpls, silence);
    ASSERT_GT (echoLevel, 0.1f);
    // The second half of 30000 samples of silence must be under 1% of the earlier echo level once
    // the filters' residue has decayed.
    EXPECT_LT (silence.getRMSLevel (0, 15000, 15000), echoLevel * 0.01f);
}

// Switching away runs another record; coming back finds this one untouched.
TEST_F (SlotEngineProcessor, SwitchingAwayAndBackKeepsTheRecordAsItWas)
{
    setParameter (processor, "glut_density", 30.0f);
    setParameter (processor, "glut_jitter", 0.4f);
    run (30);

    auto& glut = processor.slotEngines[0].glut;
    // A snapshot of the whole GLUT record, to compare after the switch away and back.
    const juce::AudioBuffer<float> ring (glut.ring);
    const auto writeIndex = glut.writeIndex;
    const auto countdown = glut.spawnCountdown;
    const auto randomSeed = glut.random.getSeed();
    std::vector<double> positions;
    std::vector<int> ages;
    for (const auto& grain : glut.grains)
    {
        // Inactive grains are stored as −1, so their leftover fields are not compared.
        positions.push_back (grain.active ? grain.readPosition : -1.0);
        ages.push_back (grain.active ? grain.age : -1);
    }
    std::vector<float> display;
    for (const auto& bin : glut.visualizer.peakBins)
        display.push_back (bin.load());
    for (const auto& marker : glut.visualizer.markers)
        display.push_back (marker.load());
    display.push_back (glut.visualizer.writePosition.load());
    display.push_back (glut.visualizer.activity.load());

    // The RPLS display counter shows whether RPLS ran while slot A was switched away.
    const auto rplsCounter = processor.slotEngines[0].rpls.displayCounter;
    selectAlgorithms (processor, 0);
    run (20);
    ASSERT_NE (processor.slotEngines[0].rpls.displayCounter, rplsCounter); // RPLS did run
    // Switching back without processing, so the comparison sees the state as the switch left it.
    selectAlgorithms (processor, 1);

    EXPECT_EQ (glut.writeIndex, writeIndex);
    EXPECT_EQ (glut.spawnCountdown, countdown);
    EXPECT_EQ (glut.random.getSeed(), randomSeed);
    for (int g = 0; g < GlutState::numGrains; ++g)
    {
        EXPECT_EQ (glut.grains[g].active ? glut.grains[g].readPosition : -1.0, positions[(size_t) g]);
        EXPECT_EQ (glut.grains[g].active ? glut.grains[g].age : -1, ages[(size_t) g]);
    }
    size_t k = 0;
    for (const auto& bin : glut.visualizer.peakBins)
        EXPECT_EQ (bin.load(), display[k++]);
    for (const auto& marker : glut.visualizer.markers)
        EXPECT_EQ (marker.load(), display[k++]);
    EXPECT_EQ (glut.visualizer.writePosition.load(), display[k++]);
    EXPECT_EQ (glut.visualizer.activity.load(), display[k++]);
    // The ring must match byte for byte.
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (ring.getReadPointer (c), glut.ring.getReadPointer (c),
                                sizeof (float) * (size_t) glut.ringLength),
                   0);

    // And it carries on from there: recording resumes at the same index.
    run (1);
    // 30 blocks leave the write index at 15360, far from the end of the 480000-sample ring, so one
    // more block adds exactly 512.
    EXPECT_EQ (glut.writeIndex, writeIndex + 512);
}
