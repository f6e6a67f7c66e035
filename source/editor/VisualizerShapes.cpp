/*
 * Draws the visualiser's animated shapes through a TilePainter in picture order, using one scene
 * and, for the ground and under-envelope layers, the scene drawn before. Each helper works out a
 * per-shape moved flag by comparing the two scenes and passes it to the painter, so a shape whose
 * old and new places were both marked can be drawn whole. The line, stroke and shape paths and the
 * spore sprites are members reused each frame, so the draw calls build into them instead of making
 * new ones.
 */
#include "VisualizerShapes.h"

#include "Palette.h"

namespace
{
// An empty point list leaves the path empty, which strokeLine then skips.
void setPoints (juce::Path& path, const std::vector<juce::Point<float>>& points)
{
    path.clear();
    for (size_t i = 0; i < points.size(); ++i)
    {
        if (i == 0)
            path.startNewSubPath (points[i]);
        else
            path.lineTo (points[i]);
    }
}

// Whether every point of a line moved: then the old and new place of every
// segment were marked, and the whole stroke lies in marked tiles.
bool everyPointMoved (const std::vector<juce::Point<float>>& before, const std::vector<juce::Point<float>>& now)
{
    // A size change, such as against an empty earlier scene, counts as not moved, so the stroke
    // gets cut to tiles.
    if (before.size() != now.size())
        return false;
    // One point that stayed put can leave a segment whose tiles were never marked.
    for (size_t i = 0; i < now.size(); ++i)
        if (before[i] == now[i])
            return false;
    return true;
}

// How far a stroke can reach beyond its line: half its thickness, and for
// mitered joints as far as the renderer lets a miter run before it cuts it.
float reachOf (const juce::PathStrokeType& type)
{
    return type.getJointStyle() == juce::PathStrokeType::mitered ? 3.0f * type.getStrokeThickness()
                                                                 : 0.5f * type.getStrokeThickness();
}
} // namespace

void VisualizerShapes::strokeLine (TilePainter& painter, const juce::Path& path, const juce::PathStrokeType& type,
                                   juce::Colour colour, bool moved)
{
    // Skips building the stroked path when no tile lies within the stroke's reach; a default
    // PathStrokeType is mitered, so a 1.1 strand reaches 3.3 past its line.
    if (path.isEmpty() || !painter.touches (path.getBounds().expanded (reachOf (type))))
        return;

    // Made once per line, with the accuracy the context would give it.
    type.createStrokedPath (stroke, path, {}, painter.getStrokeAccuracy());
    // The painter gets the stroke's own bounds, not the reach estimate.
    painter.paint (
        stroke.getBounds(),
        [&] (juce::Graphics& g)
        {
            g.setColour (colour);
            g.fillPath (stroke);
        },
        moved);
}

// No empty check here: the marker caps and mushroom parts always have a size.
void VisualizerShapes::fillEllipse (TilePainter& painter, juce::Rectangle<float> area, juce::Colour colour, bool moved)
{
    painter.paint (
        area,
        [&] (juce::Graphics& g)
        {
            shape.clear();
            shape.addEllipse (area);
            g.setColour (colour);
            g.fillPath (shape);
        },
        moved);
}

void VisualizerShapes::fillRect (TilePainter& painter, juce::Rectangle<float> area, juce::Colour colour, bool moved)
{
    // Scene getters return an empty rectangle for a part that isn't drawn, so that is the skip
    // signal.
    if (area.isEmpty())
        return;

    painter.paint (
        area,
        [&] (juce::Graphics& g)
        {
            g.setColour (colour);
            g.fillRect (area);
        },
        moved);
}

void VisualizerShapes::drawGround (TilePainter& painter, const VisualizerScene& scene, const VisualizerScene& before)
{
    const juce::PathStrokeType strandStroke (1.1f);
    // Each strand uses its own colour from strandColours at alpha 0x47.
    for (int s = 0; s < VisualizerScene::numStrands; ++s)
    {
        const auto& points = scene.strands[(size_t) s];
        setPoints (line, points);
        strokeLine (painter, line, strandStroke,
                    juce::Colour (VisualizerScene::strandColours[s]).withAlpha ((juce::uint8) 0x47),
                    everyPointMoved (before.strands[(size_t) s], points));
    }

    const juce::PathStrokeType stemStroke (1.6f);
    for (size_t i = 0; i < scene.mushrooms.size(); ++i)
    {
        const auto& mushroom = scene.mushrooms[i];
        // Stem, cap and highlight share one flag, taken from the whole mushroom's bounds.
        const auto moved = mushroom.getBounds() != before.mushrooms[i].getBounds();
        const auto capX = mushroom.x + mushroom.sway;
        const auto capTop = mushroom.base - mushroom.stemHeight;
        line.clear();
        line.startNewSubPath (mushroom.x, mushroom.base);
        // The control point sits at half the stem height, directly below the cap, so the stem
        // bends toward the sway.
        line.quadraticTo (capX, mushroom.base - mushroom.stemHeight / 2.0f, capX, capTop);
        strokeLine (painter, line, stemStroke, juce::Colour (0x8c786450), moved);

        // The cap is 7.2 tall and centred on the stem's top.
        fillEllipse (painter, {capX - mushroom.capHalfWidth, capTop - 3.6f, 2.0f * mushroom.capHalfWidth, 7.2f},
                     juce::Colour (mushroom.capColour), moved);
        fillEllipse (painter, {capX - 2.4f, capTop - 1.9f, 1.8f, 1.8f},
                     juce::Colours::white.withAlpha ((juce::uint8) 0x8c), moved);
    }

    // Regions, slices and grid come from the record and are absent without it.
    if (!scene.hasRecord)
        return;

    for (int part = 0; part < 2; ++part)
    {
        const auto area = scene.getRegionRect (part);
        fillRect (painter, area, Palette::accent.withAlpha ((juce::uint8) 0x0d), area != before.getRegionRect (part));
    }

    // With one slice or none there is neither a slice highlight nor a grid.
    if (scene.numSlices <= 1)
        return;

    const auto slice = scene.getSliceRect();
    fillRect (painter, slice, Palette::accent.withAlpha ((juce::uint8) 0x21), slice != before.getSliceRect());

    const auto& plot = scene.plot;
    // Draws numSlices - 1 dividers and no moved flag, so each is always cut to tiles.
    for (int i = 1; i < scene.numSlices && plot.getHeight() > 0.0f; ++i)
    {
        // The 12 matches plotX; for example, width 400 and 4 slices put divider 1 at 100 + 12 =
        // 112, truncated to a whole pixel column for drawVerticalLine.
        const auto x = (int) ((float) i * plot.getWidth() / (float) scene.numSlices + 12.0f);
        painter.paint ({(float) x, plot.getY(), 1.0f, plot.getHeight()},
                       [&] (juce::Graphics& g)
                       {
                           g.setColour (Palette::border.withAlpha ((juce::uint8) 0xcc));
                           g.drawVerticalLine (x, plot.getY(), plot.getBottom());
                       });
    }
}

void VisualizerShapes::drawUnderEnvelope (TilePainter& painter, const VisualizerScene& scene,
                                          const VisualizerScene& before)
{
    for (int k = 0; k < VisualizerScene::numWaves; ++k)
    {
        const auto& points = scene.waves[(size_t) k];
        const auto moved = everyPointMoved (before.waves[(size_t) k], points);
        setPoints (line, points);
        const auto colour = juce::Colour (VisualizerScene::waveColours[k]);
        // Two passes per wave: a wide faint halo (4.0, alpha 0x17), then a thin brighter line
        // (1.4, alpha 0x4c), both with rounded joints.
        for (const auto& [alpha, thickness] : {std::pair<juce::uint8, float> (0x17, 4.0f), {0x4c, 1.4f}})
            strokeLine (painter, line,
                        juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                        colour.withAlpha (alpha), moved);
    }

    // Spores 0 to 14 go under the envelope; the rest go in drawOverEnvelope.
    drawSpores (painter, scene, 0, VisualizerScene::numSporesUnderEnvelope, &before);
}

void VisualizerShapes::drawSpores (TilePainter& painter, const VisualizerScene& scene, int first, int end,
                                   const VisualizerScene* before)
{
    for (auto i = first; i < end; ++i)
    {
        const auto& spore = scene.spores[(size_t) i];
        const auto centre = painter.toDevice (spore.centre);
        // The radius is measured in device units by mapping a point offset by it, so the painter's
        // scale counts; a zero or negative result is skipped.
        const auto radius = painter.toDevice (spore.centre.translated (spore.radius, 0.0f)).x - centre.x;
        if (radius <= 0.0f)
            continue;

        const auto placed = sporeSprites.place (i, spore, centre, radius);
        // Without a before scene no spore counts as moved.
        const auto moved = before != nullptr && !(spore == before->spores[(size_t) i]);
        painter.layImageAt (placed.image, placed.topLeft, placed.opacity, moved);
    }
}

void VisualizerShapes::drawOverEnvelope (TilePainter& painter, const VisualizerScene& scene)
{
    // No before scene here, so the rest of this layer passes moved as false.
    drawSpores (painter, scene, VisualizerScene::numSporesUnderEnvelope, VisualizerScene::numSpores, nullptr);
    if (!scene.hasRecord)
        return;

    fillRect (painter, scene.getWriteLine(), Palette::textFaint.withAlpha ((juce::uint8) 0xb3));

    drawMarkers (painter, scene);

    const auto bar = scene.getActivityBar();
    if (!bar.isEmpty())
        painter.paint (bar,
                       [&] (juce::Graphics& g)
                       {
                           shape.clear();
                           shape.addRoundedRectangle (bar, 1.5f);
                           g.setColour (Palette::rgbAt (0xe9c46a, scene.activity * 0.55f));
                           g.fillPath (shape);
                       });
}

void VisualizerShapes::drawMarkers (TilePainter& painter, const VisualizerScene& scene)
{
    const auto& plot = scene.plot;
    for (int i = 0; i < VisualizerScene::numMarkers; ++i)
    {
        if (!scene.isMarkerShown (i))
            continue;

        const auto first = i == 0;
        const auto x = scene.getMarkerX (i);
        // The stem starts 7 below the plot top and is 2 wide, centred on the marker's x; the first
        // marker gets 0.95 * 0.8 = 0.76 against 0.48 for the others.
        fillRect (painter, {x - 1.0f, plot.getY() + 7.0f, 2.0f, plot.getHeight() - 7.0f},
                  Palette::rgbAt (0x786450, (first ? 0.95f : 0.6f) * 0.8f));

        // Cap colours repeat every three markers; only the first marker's cap is opaque.
        const auto cap = juce::Colour (VisualizerScene::capColours[i % 3]);
        fillEllipse (painter, scene.getMarkerCap (i), first ? cap : cap.withAlpha ((juce::uint8) 0xab));
        fillEllipse (painter, {x - 2.3f, plot.getY() + 1.1f, 1.8f, 1.8f},
                     juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
    }
}
