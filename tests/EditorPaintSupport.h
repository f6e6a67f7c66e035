#pragma once

#include "TestSupport.h"
#include "editor/PluginEditor.h"

#include <memory>

// Painting the editor headless the way a host window does: the timer marks
// regions dirty, and the window paints the whole component tree clipped to
// them. Shared by the tests and the benchmarks.
namespace editor_painting
{
// Stands in for the window on the editor: collects every region that a
// repaint below it invalidates, in the editor's (window) pixels. A top-level
// component paints itself normally, so this is never asked to paint.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    explicit RepaintRecorder (juce::RectangleList<int>& target) : regions (target) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        regions.add (juce::Rectangle<int> (0, 0, 1 << 16, 1 << 16));
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        regions.add (area);
        return false;
    }
    void releaseResources() override {}

private:
    juce::RectangleList<int>& regions;
};

// A processor with its GLUT and REELS buffers full of sound and an editor
// open at a given scale, shown as a host shows it, with its dirty regions
// recorded.
struct TickFixture
{
    explicit TickFixture (float scale)
    {
        processor.prepareToPlay (44100.0, 512);
        testing_support::selectAlgorithms (processor, 1, 4);
        // Long enough to fill every buffer, so that the record stays alike
        // tick after tick.
        testing_support::render (processor, testing_support::makeNoise (2, 11 * 44100, 0.5f), 512);
        processor.apvts.state.setProperty ("uiScale", scale, nullptr);

        editor.reset (dynamic_cast<QuorvaleFXEditor*> (processor.createEditorIfNeeded()));
        editor->setVisible (true);
        editor->setCachedComponentImage (new RepaintRecorder (dirty));
        window = juce::Image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        dirty.add (window.getBounds()); // the first full paint, as a window opening does
        paintDirty();
    }

    ~TickFixture() { editor->setCachedComponentImage (nullptr); }

    QuorvaleFXEditor::Content& content() { return editor->getContent(); }

    // Publishes a block's worth of meter values and runs one timer tick; what
    // it invalidated waits in `dirty`.
    void runTimer (float peak)
    {
        processor.peakLeft.store (peak, std::memory_order_relaxed);
        processor.peakRight.store (peak * 0.7f, std::memory_order_relaxed);
        content().timerCallback();
    }

    // One tick as the window sees it: the timer, then the painting of what it
    // invalidated.
    void tick (float peak)
    {
        runTimer (peak);
        paintDirty();
    }

    // The host resizes the window to another scale; it is painted whole.
    void rescale (float scale)
    {
        editor->setSize (juce::roundToInt (900.0f * scale), juce::roundToInt (620.0f * scale));
        window = juce::Image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        dirty.add (window.getBounds());
        paintDirty();
    }

    // The window uncovers an area and paints it, as it does outside the
    // editor's ticks.
    void expose (juce::Rectangle<int> area)
    {
        dirty.add (area);
        paintDirty();
    }

    // Paints the editor into the window image clipped to the dirty regions,
    // clearing them first as the window does; then forgets them.
    void paintDirty()
    {
        dirty.clipTo (window.getBounds());
        for (const auto& area : dirty)
            window.clear (area);

        {
            juce::Graphics g (window);
            g.reduceClipRegion (dirty);
            editor->paintEntireComponent (g, true);
        }
        dirty.clear();
    }

    QuorvaleFXProcessor processor;
    std::unique_ptr<QuorvaleFXEditor> editor;
    juce::RectangleList<int> dirty;
    juce::Image window;
};

// Paints one component alone at a scale, as the window paints it inside the
// scaled content, over what the image held before.
inline void paintScaled (juce::Component& component, float scale, juce::Image& image)
{
    const auto width = juce::roundToInt ((float) component.getWidth() * scale);
    const auto height = juce::roundToInt ((float) component.getHeight() * scale);
    if (image.getWidth() != width || image.getHeight() != height)
        image = juce::Image (juce::Image::ARGB, width, height, true);

    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
}
} // namespace editor_painting
