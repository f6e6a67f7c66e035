/*
 * Each test writes the engine's shared values straight into the processor (peak atomics, warning
 * flags, MIDI holds, modulation offsets, parameters, state-tree properties) and then calls
 * timerCallback by hand, because the editor sits on no desktop and its own timer never fires. One
 * tick is then expected to carry those values into the view: the level meter and its lamps, the
 * visualizer's frozen flag, record and animation clock, the page of knobs, the drift arcs, the
 * knob animation phase, and the preset name, A/B and lock buttons.
 */
#include "EditorTestSupport.h"

#include <thread>

using namespace editor_testing;
using Content = QuorvaleFXEditor::Content;

namespace
{
class EditorTimerTest : public ::testing::Test
{
protected:
    QuorvaleFXProcessor processor;
    // Members are built in declaration order, so the editor is made from an already constructed
    // processor, and content and meter below are bound only after the editor exists.
    OpenEditor open{processor};
    Content& content = open.content();
    LevelMeter& meter = content.levelMeter;

    // Publishes values as the audio thread does after a block.
    void publishPeaks (float left, float right)
    {
        // Relaxed stores are enough here because the tick that reads them runs on this same
        // thread.
        processor.peakLeft.store (left, std::memory_order_relaxed);
        processor.peakRight.store (right, std::memory_order_relaxed);
    }

    double driftDeltaOf (int knob)
    {
        // -99 is the fallback for a slider the timer has never given a "driftDelta", which lets
        // the drift test tell untouched knobs from written ones.
        return content.knobs[(size_t) knob].slider.getProperties().getWithDefault ("driftDelta", -99.0);
    }
};

// Counts property writes on the state tree.
struct PropertyWrites : juce::ValueTree::Listener
{
    // Keeps the name of every property changed while attached, so a test can prove a tick did not
    // write a value back into the tree.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        names.add (property.toString());
    }
    juce::StringArray names;
};
} // namespace

TEST_F (EditorTimerTest, MeterTakesPeaksAtOnceThenFallsAndHolds)
{
    publishPeaks (0.5f, 0.25f);
    // The first tick takes a new peak whole, with no rise time, and the hold marker starts at the
    // same peak.
    content.timerCallback();
    EXPECT_FLOAT_EQ (meter.levelLeft, 0.5f);
    EXPECT_FLOAT_EQ (meter.levelRight, 0.25f);
    EXPECT_FLOAT_EQ (meter.holdLeft, 0.5f);

    publishPeaks (0.0f, 0.0f);
    auto expectedLevel = 0.5f;
    auto expectedHold = 0.5f;
    for (int tick = 0; tick < 40; ++tick)
    {
        content.timerCallback();
        expectedLevel *= 0.84f;
        // Level falls by a factor of 0.84 a tick and the hold by 0.006, never below the level:
        // after the first tick the level is 0.42 and the hold is max(0.494, 0.42) = 0.494.
        expectedHold = juce::jmax (expectedHold - 0.006f, expectedLevel);
        ASSERT_NEAR (meter.levelLeft, expectedLevel, 1e-6f) << tick;
        ASSERT_NEAR (meter.holdLeft, expectedHold, 1e-6f) << tick;
        ASSERT_GE (meter.holdLeft, meter.levelLeft);
    }

    // A peak below the falling level does not pull it down.
    publishPeaks (0.001f, 0.9f);
    const auto before = meter.levelLeft;
    content.timerCallback();
    // The left peak of 0.001 is below the decaying level, so the level keeps falling instead of
    // dropping to it, while the louder right peak is taken at once along with its hold.
    EXPECT_NEAR (meter.levelLeft, juce::jmax (before * 0.84f, 0.001f), 1e-7f);
    EXPECT_FLOAT_EQ (meter.levelRight, 0.9f);
    EXPECT_FLOAT_EQ (meter.holdRight, 0.9f);
}

TEST_F (EditorTimerTest, LampsAndFreezeFollowTheEngine)
{
    struct Case
    {
        bool oscillation, limiter, freezeParameter;
        int midiHolds;
        bool frozen;
    };

    // In these cases the visualizer counts as frozen when the freeze parameter is on or MIDI holds
    // are above zero, while each lamp copies its own flag.
    const Case cases[] = {
        {true, false, false, 0, false},
        {false, true, true, 0, true},
        {true, true, false, 2, true},
        {false, false, false, 0, false},
    };

    for (const auto& c : cases)
    {
        processor.oscillationWarning.store (c.oscillation);
        processor.limiterEngaged.store (c.limiter);
        processor.midiFreezeHolds.store (c.midiHolds);
        testing_support::setParameter (processor, "freeze", c.freezeParameter ? 1.0f : 0.0f);

        content.timerCallback();
        EXPECT_EQ (meter.oscillationLamp, c.oscillation);
        EXPECT_EQ (meter.limiterLamp, c.limiter);
        EXPECT_EQ (content.visualizerView.isFrozen, c.frozen);
    }
}

TEST_F (EditorTimerTest, VisualizerGetsTheShownSlotsRecordAndAdvances)
{
    testing_support::selectAlgorithms (processor, 3, 6);
    content.timerCallback();
    // The visualizer shows the record of the slot whose page is open: page 0 shows slot A's
    // algorithm 3, page 1 shows slot B's algorithm 6.
    EXPECT_EQ (content.visualizerView.displayState, processor.slotEngines[0].getAlgorithmStateByIndex (3));

    content.showPage (1);
    content.timerCallback();
    EXPECT_EQ (content.visualizerView.displayState, processor.slotEngines[1].getAlgorithmStateByIndex (6));

    testing_support::selectAlgorithms (processor, 3, -1);
    const auto timeBefore = content.visualizerView.animationTime;
    content.timerCallback();
    // Slot B now has no algorithm (-1), so the page-1 view shows nothing, yet the animation clock
    // still moves on by 1/30 each tick.
    EXPECT_EQ (content.visualizerView.displayState, nullptr);
    EXPECT_FLOAT_EQ (content.visualizerView.animationTime - timeBefore, 1.0f / 30.0f);
}

TEST_F (EditorTimerTest, AlgorithmChangeRebuildsThePageWithoutTheAsyncCall)
{
    // The posted rebuild is never delivered here: the poll alone catches up.
    testing_support::selectAlgorithms (processor, 1, 4);
    // Before the tick the knobs still belong to the old page, since the posted rebuild is never
    // delivered.
    EXPECT_FALSE (content.knobs[4].slider.isVisible());
    content.timerCallback();
    EXPECT_EQ (content.curAlgoA, 1);
    EXPECT_EQ (content.curAlgoB, 4);
    EXPECT_TRUE (content.knobs[4].slider.isVisible());
    EXPECT_FALSE (content.knobs[0].slider.isVisible());
    EXPECT_EQ (content.slotBButton.getButtonText(), "B: REELS");
}

TEST_F (EditorTimerTest, AutomationOffTheMessageThreadOnlyRaisesARequestForTheNextTick)
{
    // The timer does not run here (the editor is on no desktop), as while the
    // host hides the editor: the request waits for the first tick.
    std::thread ([this] { testing_support::selectAlgorithms (processor, 5, 7); }).join();
    // Off the message thread the change only raises the flag; the page and curAlgoA stay as they
    // were until a tick runs.
    EXPECT_TRUE (content.pageRebuildRequested.load());
    EXPECT_EQ (content.curAlgoA, 0);
    EXPECT_TRUE (content.knobs[0].slider.isVisible());

    content.timerCallback();
    // The tick clears the request and does the rebuild itself.
    EXPECT_FALSE (content.pageRebuildRequested.load());
    EXPECT_EQ (content.curAlgoA, 5);
    EXPECT_EQ (content.curAlgoB, 7);
    EXPECT_FALSE (content.knobs[0].slider.isVisible());

    // Another parameter raises nothing.
    std::thread ([this] { testing_support::setParameter (processor, "mix", 0.9f); }).join();
    EXPECT_FALSE (content.pageRebuildRequested.load());
}

TEST_F (EditorTimerTest, DriftArcMovesOnlyBeyondTheThreshold)
{
    testing_support::selectAlgorithms (processor, 1, -1); // GLUT: knobs 4 to 8
    content.timerCallback();

    // An offset at [0][1] drives knob 5 (the GLUT page starts at knob 4), and [0][4] drives knob
    // 8.
    processor.modulationOffsets[0][1].store (0.002f);
    processor.modulationOffsets[1][1].store (0.25f); // another slot's offset never shows here
    content.timerCallback();
    EXPECT_EQ (driftDeltaOf (5), -99.0); // untouched: 0.002 is within the threshold

    processor.modulationOffsets[0][1].store (0.0123f);
    processor.modulationOffsets[0][4].store (-0.05f);
    content.timerCallback();
    EXPECT_EQ (driftDeltaOf (5), (double) 0.0123f);
    EXPECT_EQ (driftDeltaOf (8), (double) -0.05f);

    // A move of 0.002 from the last shown 0.0123 stays within the threshold, so the arc keeps the
    // old delta.
    processor.modulationOffsets[0][1].store (0.0143f); // moved by 0.002 only
    content.timerCallback();
    EXPECT_EQ (driftDeltaOf (5), (double) 0.0123f);
    EXPECT_EQ (driftDeltaOf (0), -99.0); // RPLS knobs are not shown
}

TEST_F (EditorTimerTest, KnobAnimationPhaseWrapsToZero)
{
    content.laf.animationPhase = 0.0f;
    content.timerCallback();
    // Each tick adds 0.13 to the phase.
    EXPECT_FLOAT_EQ (content.laf.animationPhase, 0.13f);

    content.laf.animationPhase = 628.2f;
    content.timerCallback();
    // 628.2 plus one 0.13 step crosses the wrap point, and the phase restarts at exactly zero
    // instead of keeping the overshoot.
    EXPECT_EQ (content.laf.animationPhase, 0.0f);
}

TEST_F (EditorTimerTest, PresetNameAbLabelAndLockFollowTheState)
{
    processor.apvts.state.setProperty ("presetName", "Moss Halo", nullptr);
    content.timerCallback();
    EXPECT_EQ (content.presetNameButton.getButtonText(), "Moss Halo");
    // The tick also keeps the name it showed in lastPresetName.
    EXPECT_EQ (content.lastPresetName, "Moss Halo");

    processor.presetManager.toggleAB();
    content.timerCallback();
    EXPECT_EQ (content.abButton.getButtonText(), processor.presetManager.isB ? "B" : "A");
    EXPECT_TRUE (processor.presetManager.isB);

    // A restored state brings the lock: the button follows without writing back.
    PropertyWrites writes;
    processor.apvts.state.setProperty ("wetOnlyLock", true, nullptr);
    // The listener is attached after the lock is set, so it counts only writes made by the tick
    // itself.
    processor.apvts.state.addListener (&writes);
    content.timerCallback();
    EXPECT_TRUE (content.lockButton.getToggleState());
    processor.apvts.state.removeListener (&writes);
    EXPECT_FALSE (writes.names.contains ("wetOnlyLock"));
}
