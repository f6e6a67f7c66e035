#include "Visualizer.h"

#include <cmath>
#include <utility>

namespace
{
// Repainting many small areas costs the window more than it saves; past
// this count neighbouring areas merge.
constexpr int maxRepaintAreas = 24;

float fractionOf (float v)
{
    // Snapped, so that float noise in the same position gives the same
    // offset paint after paint.
    const auto snapped = std::round ((v - std::floor (v)) * 1024.0f) / 1024.0f;
    return snapped >= 1.0f ? 0.0f : snapped;
}
} // namespace

Visualizer::Visualizer()
{
    setInterceptsMouseClicks (false, false);
    // The panel paints its corners in the content's white itself.
    setOpaque (true);
}

VisualizerRenderer::Mapping Visualizer::getMappingFor (juce::Graphics& g) const
{
    // Where this component's origin falls within a device pixel: from its
    // position in the top-level component and the platform's share of the
    // graphics context's scale.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto* top = getTopLevelComponent();
    const auto origin = top->getLocalPoint (this, juce::Point<float>());
    const auto unit = top->getLocalPoint (this, juce::Point<float> (1.0f, 0.0f)) - origin;
    const auto chainScale = unit.getDistanceFromOrigin();
    const auto device = origin * (chainScale > 0.0f ? scale / chainScale : 1.0f);
    return {scale, {fractionOf (device.x), fractionOf (device.y)}};
}

juce::Rectangle<int> Visualizer::toLocal (juce::Rectangle<int> devicePixels,
                                          const VisualizerRenderer::Mapping& mapping) const
{
    const auto r = devicePixels.toFloat();
    return juce::Rectangle<float> ((r.getX() - mapping.offset.x) / mapping.scale,
                                   (r.getY() - mapping.offset.y) / mapping.scale, r.getWidth() / mapping.scale,
                                   r.getHeight() / mapping.scale)
        .getSmallestIntegerContainer();
}

void Visualizer::repaintChanges()
{
    nextScene.update (getWidth(), getHeight(), animationTime, isFrozen, displayState);
    tickPending = true;

    for (const auto& area : owed)
        repaint (area);
    owed.clear();

    if (!renderer.hasFrame())
    {
        repaint();
        return;
    }

    renderer.markChanges (nextScene, getTexts(), tickChanges);
    if (tickChanges.isFull())
    {
        repaint();
        return;
    }

    tickChanges.getCover (cover, maxRepaintAreas);
    for (const auto& area : cover)
        repaint (toLocal (area, renderer.getMapping()));
}

void Visualizer::paint (juce::Graphics& g)
{
    // A paint that no tick asked for (the window was uncovered, or a picture
    // is taken) shows what the fields and record hold now.
    const auto fromTick = std::exchange (tickPending, false);
    if (!fromTick)
        nextScene.update (getWidth(), getHeight(), animationTime, isFrozen, displayState);

    const auto mapping = getMappingFor (g);
    renderer.render (nextScene, getTexts(), mapping);
    if (!renderer.hasFrame())
        return;

    // What changed outside this paint's area is shown by the next tick.
    if (!fromTick)
    {
        const auto visible = g.getClipBounds();
        renderer.getLastChanges().getCover (cover, maxRepaintAreas);
        for (const auto& area : cover)
            if (const auto local = toLocal (area, mapping); !visible.contains (local))
                owed.push_back (local);
    }

    const auto frameToLocal =
        juce::AffineTransform::translation (-mapping.offset.x, -mapping.offset.y).scaled (1.0f / mapping.scale);

    {
        // The window's clip is a list of rectangles, which the renderer would
        // cut out of the picture one by one; as an outline it becomes an edge
        // table that the picture meets in one pass down its rows.
        juce::Graphics::ScopedSaveState state (g);
        clipOutline.clear();
        clipOutline.addRectangle (getLocalBounds());
        g.reduceClipRegion (clipOutline);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (renderer.getUnderlay(), frameToLocal);
    }

    g.addTransform (frameToLocal);
    renderer.drawOverEnvelope (g);
}
