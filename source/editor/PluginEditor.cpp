/*
 * Hosts the single Content component, laid out at 900 x 620 and scaled as a whole by a transform
 * whose factor comes from the window width. The constructor reads the stored scale from the
 * processor state before the first setSize, and every resize writes it back, both under the
 * processor's stateLock. paint fills only the margin the scaled content leaves uncovered.
 */
#include "PluginEditor.h"

#include "Palette.h"

#include <cmath>

namespace
{
const juce::Identifier uiScaleProperty ("uiScale");
} // namespace

QuorvaleFXEditor::QuorvaleFXEditor (QuorvaleFXProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse)
    , processor (processorToUse)
    , content (processorToUse)
    , tooltipWindow (this, tooltipDelayMs)
{
    setOpaque (true);
    addAndMakeVisible (content);
    content.setBounds (0, 0, designWidth, designHeight);

    // Read before the editor gets any size: every resize below stores a new
    // scale and would otherwise overwrite the one the project brought.
    auto storedScale = 1.0f;
    {
        const juce::ScopedLock stateGuard (processor.stateLock);
        storedScale = (float) static_cast<double> (processor.apvts.state.getProperty (uiScaleProperty, 1.0));
    }
    // A stored scale outside 0.8 to 2.0 is clamped: 3.0 opens the window at 1800 x 1240.
    const auto scale = juce::jlimit (minimumScale, maximumScale, storedScale);

    setResizable (true, true);
    setResizeLimits (
        juce::roundToInt ((float) designWidth * minimumScale), juce::roundToInt ((float) designHeight * minimumScale),
        juce::roundToInt ((float) designWidth * maximumScale), juce::roundToInt ((float) designHeight * maximumScale));
    getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);
    setSize (juce::roundToInt ((float) designWidth * scale), juce::roundToInt ((float) designHeight * scale));

    setWantsKeyboardFocus (false);
    // Runs after content is added, so the recursion reaches it through the component tree.
    disableKeyboardFocus (*this);
}

QuorvaleFXEditor::~QuorvaleFXEditor() = default;

void QuorvaleFXEditor::paint (juce::Graphics& g)
{
    // The scaled content paints everything it covers (the window cannot tell
    // for a transformed child), so only what it leaves uncovered is filled.
    const auto covered = getLocalArea (&content, content.getLocalBounds().toFloat());
    // Left and top round up while right and bottom round down, so only pixels the content wholly
    // covers are excluded; a right edge at 1079.6 leaves column 1079 to be filled here.
    g.excludeClipRegion (juce::Rectangle<int>::leftTopRightBottom (
        (int) std::ceil (covered.getX()), (int) std::ceil (covered.getY()), (int) std::floor (covered.getRight()),
        (int) std::floor (covered.getBottom())));
    g.fillAll (Palette::background);
}

void QuorvaleFXEditor::resized()
{
    // The fixed aspect ratio lets the width alone give the scale: a 1350 wide window gives 1.5.
    const auto scale = (float) getWidth() / (float) designWidth;
    content.setTransform (juce::AffineTransform::scale (scale));

    const juce::ScopedLock stateGuard (processor.stateLock);
    processor.apvts.state.setProperty (uiScaleProperty, (double) scale, nullptr);
}

void QuorvaleFXEditor::disableKeyboardFocus (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        // Text editors and everything inside them are skipped, since the continue comes before the
        // recursion.
        if (dynamic_cast<juce::TextEditor*> (child) != nullptr)
            continue;

        if (dynamic_cast<juce::Slider*> (child) != nullptr || dynamic_cast<juce::ToggleButton*> (child) != nullptr ||
            dynamic_cast<juce::TextButton*> (child) != nullptr || dynamic_cast<juce::ComboBox*> (child) != nullptr)
        {
            child->setWantsKeyboardFocus (false);
            child->setMouseClickGrabsKeyboardFocus (false);
        }

        disableKeyboardFocus (*child);
    }
}
