/*
 * Drives the editor's periodic refresh, using a timer that runs only while the editor is showing.
 * Each tick reads the processor's atomics and state, then pushes them into the visualiser, the
 * level meter, the preset and A/B buttons, the lock toggle and the knobs' drift overlays.
 * Parameter callbacks for the two algorithm choices only raise an atomic flag, and the next tick
 * consumes it to rebuild the page on the timer's thread. refreshPresetDisplay sets the preset and
 * A/B texts at once, under the same state lock the tick uses.
 */
#include "PluginEditor.h"
#include "PresetNameDisplay.h"

#include <cmath>

using Content = QuorvaleFXEditor::Content;

namespace
{
// Animation time advances by a fixed 1/30 per tick, whatever the real timer interval is.
constexpr float visualiserStep = 1.0f / 30.0f;
constexpr float levelDecay = 0.84f;
// The hold marker falls linearly by this much per tick, but never below the current level.
constexpr float holdFall = 0.006f;
// A knob repaints its drift only when the offset has moved more than this since it was last drawn.
constexpr float driftThreshold = 0.003f;
constexpr float knobAnimationStep = 0.13f;
// The phase resets to zero once it passes this value, so the float never grows without bound; at
// 0.13 per tick that takes about 4833 ticks.
constexpr float knobAnimationLimit = 628.32f;

// Key of the slider property that stores, as a double, the modulation offset the knob was last
// drawn with.
const juce::Identifier driftDeltaProperty ("driftDelta");
} // namespace

void Content::visibilityChanged()
{
    // Polling only while the editor can be seen.
    if (isShowing())
        startTimer (timerIntervalMs);
    else
        stopTimer();
}

// isShowing depends on the parents, so being added to or removed from a window must also start or
// stop the timer.
void Content::parentHierarchyChanged() { visibilityChanged(); }

void Content::timerCallback()
{
    const auto& apvts = processor.apvts;
    const auto algorithmA = (int) apvts.getRawParameterValue ("algorithm")->load();
    // The "algorithm_b" value is stored one above the index compared with curAlgoB, so a raw 0
    // becomes -1 here.
    const auto algorithmB = (int) apvts.getRawParameterValue ("algorithm_b")->load() - 1;

    // A negative index means the page shows no algorithm knobs; both knob loops below check for
    // this.
    const auto shown = processor.getAlgorithmIndex (page);
    visualizerView.displayState = processor.getAlgorithmState (page);
    visualizerView.isFrozen = apvts.getRawParameterValue ("freeze")->load() > 0.5f ||
                              processor.midiFreezeHolds.load (std::memory_order_relaxed) > 0;
    visualizerView.animationTime += visualiserStep;
    visualizerView.repaintChanges();

    const auto peakLeft = processor.peakLeft.load (std::memory_order_relaxed);
    const auto peakRight = processor.peakRight.load (std::memory_order_relaxed);
    // Peak follower: the level is the larger of the decayed level and the latest peak, so rises
    // show at once and falls are smoothed.
    levelMeter.levelLeft = juce::jmax (levelMeter.levelLeft * levelDecay, peakLeft);
    levelMeter.levelRight = juce::jmax (levelMeter.levelRight * levelDecay, peakRight);
    levelMeter.holdLeft = juce::jmax (levelMeter.holdLeft - holdFall, levelMeter.levelLeft);
    levelMeter.holdRight = juce::jmax (levelMeter.holdRight - holdFall, levelMeter.levelRight);
    levelMeter.oscillationLamp = processor.oscillationWarning.load (std::memory_order_relaxed);
    levelMeter.limiterLamp = processor.limiterEngaged.load (std::memory_order_relaxed);
    levelMeter.repaintChanges();

    const auto presetName = processor.presetManager.getCurrentPresetName();
    // The button text is set only when the name changes, not on every tick.
    if (presetName != lastPresetName)
    {
        lastPresetName = presetName;
        presetNameButton.setButtonText (shownPresetName (presetName));
    }

    // The live tree and the compare store may be replaced by a host's state
    // call on another thread: read under the state lock, for no longer.
    auto isB = false, lock = false;
    {
        const juce::ScopedLock stateGuard (processor.stateLock);
        isB = processor.presetManager.isB;
        lock = (bool) apvts.state.getProperty ("wetOnlyLock", false);
    }

    const juce::String abText (isB ? "B" : "A");
    if (abButton.getButtonText() != abText)
        abButton.setButtonText (abText);

    if (lock != lockButton.getToggleState())
        lockButton.setToggleState (lock, juce::dontSendNotification);

    // A request raised while the timer was stopped (editor hidden) is still
    // pending here, on the first tick after the editor shows again.
    if (pageRebuildRequested.exchange (false, std::memory_order_acquire) || algorithmA != curAlgoA ||
        algorithmB != curAlgoB)
        updatePage();

    // page is clamped to 0 or 1 to index modulationOffsets, and the knob index to 0..4, so any
    // knob past the fifth reads the fifth offset.
    const auto slot = juce::jlimit (0, 1, page);
    if (shown >= 0)
    {
        const auto shownKnobs = getKnobsForAlgorithm (shown);
        for (size_t i = 0; i < shownKnobs.size(); ++i)
        {
            auto& slider = shownKnobs[i]->slider;
            const auto offset =
                processor.modulationOffsets[slot][juce::jlimit (0, 4, (int) i)].load (std::memory_order_relaxed);
            const auto shownDelta =
                (float) static_cast<double> (slider.getProperties().getWithDefault (driftDeltaProperty, 0.0));

            // For example, with 0.100 stored, an offset of 0.102 does not repaint, while 0.104
            // repaints and is stored.
            if (std::abs (shownDelta - offset) > driftThreshold)
            {
                slider.getProperties().set (driftDeltaProperty, (double) offset);
                slider.repaint();
            }
        }
    }

    // The phase advances every tick, but only knobs held under the mouse are repainted below, so
    // only those show the animation.
    laf.animationPhase += knobAnimationStep;
    if (laf.animationPhase > knobAnimationLimit)
        laf.animationPhase = 0.0f;

    if (shown >= 0)
        for (auto* knob : getKnobsForAlgorithm (shown))
            if (knob->slider.isMouseButtonDown())
                knob->slider.repaint();

    // The fixed knobs, from firstFixedKnob up to numKnobs, are outside the algorithm's knob set
    // and are checked separately.
    for (int k = firstFixedKnob; k < numKnobs; ++k)
        if (knobs[(size_t) k].slider.isMouseButtonDown())
            knobs[(size_t) k].slider.repaint();
}

void Content::parameterChanged (const juce::String& parameterID, float)
{
    if (parameterID != "algorithm" && parameterID != "algorithm_b")
        return;

    // May run on the audio thread during automation, where posting a message
    // would allocate and lock: only raise a flag that the next tick consumes.
    pageRebuildRequested.store (true, std::memory_order_release);
}

void Content::refreshPresetDisplay()
{
    // Setting lastPresetName here means the next tick sees no change and does not set the same
    // text again.
    const juce::ScopedLock stateGuard (processor.stateLock);
    lastPresetName = processor.presetManager.getCurrentPresetName();
    presetNameButton.setButtonText (shownPresetName (lastPresetName));
    abButton.setButtonText (processor.presetManager.isB ? "B" : "A");
}
