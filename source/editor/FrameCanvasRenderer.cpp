/*
 * Keeps the frame in step with a scene in three steps: settle pulls tiny sways back to their drawn
 * positions, markChanges marks the tiles whose content would differ, and only those tiles are
 * drawn again. render compares the new scene with `drawn`, the last one shown, and rebuilds the
 * rarely changing layers (backdrop, overlay, envelope, and `base`, which is the envelope laid over
 * the backdrop) where their inputs changed. A FrameCanvas then restores the marked tiles from
 * `base` and paints the moving shapes back to front, with the overlay last. `drawn`, `drawnTexts`
 * and `valid` change only at the end of render, so every earlier step compares against the old
 * scene.
 */
#include "FrameCanvasRenderer.h"

#include "Palette.h"

#include <array>
#include <cmath>

namespace
{
// Any top byte given in `rgb` is replaced by `alpha`.
juce::Colour rgbAt (juce::uint32 rgb, float alpha) { return juce::Colour (rgb).withAlpha (alpha); }

// The smallest rectangle holding all the points, even when they line up.
juce::Rectangle<float> boundsOf (std::initializer_list<juce::Point<float>> points)
{
    // Starts from the first point, so the list must not be empty; each pass widens the corners to
    // take in one more point.
    auto topLeft = *points.begin(), bottomRight = topLeft;
    for (const auto& p : points)
    {
        topLeft = {juce::jmin (topLeft.x, p.x), juce::jmin (topLeft.y, p.y)};
        bottomRight = {juce::jmax (bottomRight.x, p.x), juce::jmax (bottomRight.y, p.y)};
    }
    return {topLeft, bottomRight};
}

// The areas of each segment that moved between two point lists of the same
// shape, old and new together, widened by the stroke's reach.
template <typename MarkFn>
void markChangedSegments (const std::vector<juce::Point<float>>& before, const std::vector<juce::Point<float>>& after,
                          float reach, MarkFn&& mark)
{
    jassert (before.size() == after.size());
    const auto common = juce::jmin (before.size(), after.size());
    // A segment is marked when either of its end points moved. If only point 3 changed, segments
    // 2–3 and 3–4 are marked, each with its old and new place in one box, so the area swept
    // between them is covered too.
    for (size_t i = 0; i + 1 < common; ++i)
        if (before[i] != after[i] || before[i + 1] != after[i + 1])
            mark (boundsOf ({before[i], before[i + 1], after[i], after[i + 1]}).expanded (reach));
}

// The square around a spore's circle, in component units.
juce::Rectangle<float> discBounds (const VisualizerScene::Spore& spore)
{
    return {spore.centre.x - spore.radius, spore.centre.y - spore.radius, 2.0f * spore.radius, 2.0f * spore.radius};
}

// The stem's quadratic curve as a short line of points.
constexpr int stemSegments = 8;
// Samples the quadratic Bezier at t = i / 8. At t = 0.5 the point is a quarter of start, half of
// control and a quarter of end.
std::array<juce::Point<float>, stemSegments + 1> stemPoints (const VisualizerScene::Mushroom& m)
{
    const juce::Point<float> start (m.x, m.base), control (m.x + m.sway, m.base - m.stemHeight / 2.0f),
        end (m.x + m.sway, m.base - m.stemHeight);
    std::array<juce::Point<float>, stemSegments + 1> points;
    for (int i = 0; i <= stemSegments; ++i)
    {
        const auto t = (float) i / (float) stemSegments;
        points[(size_t) i] = start * ((1.0f - t) * (1.0f - t)) + control * (2.0f * t * (1.0f - t)) + end * (t * t);
    }
    return points;
}
} // namespace

// A radial gradient from (0, 0) to (1, 0), with a third stop added at 0.5. drawSpores recolours
// all three stops for each spore, so only their positions are fixed here.
FrameCanvasRenderer::FrameCanvasRenderer()
    : sporeGradient (juce::Colours::transparentBlack, 0.0f, 0.0f, juce::Colours::transparentBlack, 1.0f, 0.0f, true)
{
    sporeGradient.addColour (0.5, juce::Colours::transparentBlack);
}

void FrameCanvasRenderer::markChanges (const VisualizerScene& next, const Texts& texts, TileMask& mask)
{
    // The public form sizes the mask to the frame the scene would need and settles the scene
    // first, so the tiles it reports match what render would draw again under the current mapping.
    const auto size = mapping.getFrameSize (next.width, next.height);
    mask.setSize (size.x, size.y);
    markChanges (settle (next, mapping), texts, mapping, mask);
}

const VisualizerScene& FrameCanvasRenderer::settle (const VisualizerScene& next, const Mapping& target)
{
    // `settled` is a working copy that callers read by reference. Without a valid frame under the
    // same mapping and size there is nothing to settle against, so the scene passes through
    // unchanged.
    settled = next;
    if (!valid || target != mapping || next.width != drawn.width || next.height != drawn.height)
        return settled;

    // The ground's strands and stems sway by hundredths of a pixel per tick;
    // they are drawn again once they have moved a quarter of a pixel, which
    // only the shading of their edges could show.
    constexpr float quarterPixel = 0.25f;
    for (int s = 0; s < VisualizerScene::numStrands; ++s)
    {
        const auto& before = drawn.strands[(size_t) s];
        auto& now = settled.strands[(size_t) s];
        auto moved = 0.0f;
        for (size_t i = 0; i < now.size() && i < before.size(); ++i)
            moved = juce::jmax (moved, std::abs (now[i].y - before[i].y));
        // Example: at scale 2, a strand whose points moved at most 0.1 units moved 0.2 pixels,
        // under a quarter pixel. It takes its drawn points back, and markChanges then finds
        // nothing to mark for it. Because the drift is always measured against `drawn`, the strand
        // is drawn again once its total movement reaches the quarter pixel.
        if (moved * target.scale < quarterPixel)
            now = before;
    }

    for (int i = 0; i < VisualizerScene::numMushrooms; ++i)
    {
        auto& now = settled.mushrooms[(size_t) i];
        const auto& before = drawn.mushrooms[(size_t) i];
        // Only the sway is settled; any other change to a mushroom still counts as a change.
        if (std::abs (now.sway - before.sway) * target.scale < quarterPixel)
            now.sway = before.sway;
    }

    return settled;
}

void FrameCanvasRenderer::markChanges (const VisualizerScene& next, const Texts& texts, const Mapping& target,
                                       TileMask& mask) const
{
    const auto& old = drawn;
    if (!valid || target != mapping || next.width != old.width || next.height != old.height ||
        next.frozen != old.frozen || next.hasRecord != old.hasRecord || texts != drawnTexts ||
        next.envelopeShown != old.envelopeShown || (next.hasRecord && next.numSlices != old.numSlices))
    {
        // These switches change the backdrop, the overlay or the layout of the whole plot, so a
        // partial redraw could not keep the frame right. Marking every tile also covers the first
        // frame and any new mapping.
        mask.markAll();
        return;
    }

    // Areas arrive in component units and are mapped to device pixels before marking.
    const auto mark = [&] (juce::Rectangle<float> area) { mask.mark (target.toDevice (area)); };
    const auto markEither = [&] (juce::Rectangle<float> before, juce::Rectangle<float> after, float reach)
    {
        // An unchanged shape marks nothing. A changed one marks both its old and its new place,
        // skipping either one that is empty.
        if (before == after)
            return;
        for (const auto& area : {before, after})
            if (!area.isEmpty())
                mark (area.expanded (reach));
    };

    // The reach covers half the widest stroke drawn for the line (1.1 units for strands, 4 for
    // waves) plus its shaded edge.
    for (int s = 0; s < VisualizerScene::numStrands; ++s)
        markChangedSegments (old.strands[(size_t) s], next.strands[(size_t) s], 1.0f, mark);

    for (int k = 0; k < VisualizerScene::numWaves; ++k)
        markChangedSegments (old.waves[(size_t) k], next.waves[(size_t) k], 2.5f, mark);

    for (int i = 0; i < VisualizerScene::numMushrooms; ++i)
        markEither (old.mushrooms[(size_t) i].getBounds(), next.mushrooms[(size_t) i].getBounds(), 1.5f);

    for (int i = 0; i < VisualizerScene::numSpores; ++i)
        if (!(old.spores[(size_t) i] == next.spores[(size_t) i]))
        {
            mark (discBounds (old.spores[(size_t) i]).expanded (0.5f));
            mark (discBounds (next.spores[(size_t) i]).expanded (0.5f));
        }

    // Without a record, none of the region, slice, marker or activity shapes are drawn, so their
    // changes need no tiles.
    if (!next.hasRecord)
        return;

    for (int part = 0; part < 2; ++part)
        markEither (old.getRegionRect (part), next.getRegionRect (part), 0.5f);
    markEither (old.getSliceRect(), next.getSliceRect(), 0.5f);
    markEither (old.getWriteLine(), next.getWriteLine(), 0.5f);
    markEither (old.getActivityBar(), next.getActivityBar(), 1.0f);

    for (int i = 0; i < VisualizerScene::numMarkers; ++i)
    {
        if (juce::exactlyEqual (old.markers[(size_t) i], next.markers[(size_t) i]))
            continue;
        // A marker is marked at its old place only if it was shown there, and at its new place
        // only if it is shown now, so one that appears or disappears marks a single side.
        if (old.isMarkerShown (i))
            mark (old.getMarkerBounds (i).expanded (1.0f));
        if (next.isMarkerShown (i))
            mark (next.getMarkerBounds (i).expanded (1.0f));
    }

    // A bin shapes the envelope's edges from the bin before the one before
    // it to the bin after the one after it.
    const auto& plot = next.plot;
    for (int j = 0; j < VisualizerScene::numBins; ++j)
    {
        if (juce::exactlyEqual (old.shapedBins[(size_t) j], next.shapedBins[(size_t) j]))
            continue;

        // Example: a change in bin 5 marks from the centre of bin 3 to the centre of bin 7. Bins 0
        // and 1 reach to the scene's left edge, and the last two reach to its right edge.
        const auto left = j < 2 ? 0.0f : next.getBinCentreX (j - 2);
        const auto right = j + 2 >= VisualizerScene::numBins ? (float) next.width : next.getBinCentreX (j + 2);
        mark (juce::Rectangle<float>::leftTopRightBottom (left, plot.getY(), right, plot.getBottom() + 3.0f)
                  .expanded (2.0f));
    }
}

void FrameCanvasRenderer::render (const VisualizerScene& next, const Texts& texts, const Mapping& newMapping)
{
    const auto size = newMapping.getFrameSize (next.width, next.height);
    // No frame yet, a different mapping or a different frame size all start over with new images.
    const auto resized = !valid || newMapping != mapping || frame.getWidth() != size.x || frame.getHeight() != size.y;

    if (resized)
    {
        // Cleared before the size check, so an empty size leaves hasFrame false and the next
        // render rebuilds everything.
        valid = false;
        if (size.x <= 0 || size.y <= 0)
        {
            frame = {};
            return;
        }

        // The RGB images are not cleared: with `valid` false, markChanges marks every tile and
        // updateLayers redraws the backdrop and base in full. The ARGB layers start transparent.
        frame = juce::Image (juce::Image::RGB, size.x, size.y, false);
        backdrop = juce::Image (juce::Image::RGB, size.x, size.y, false);
        base = juce::Image (juce::Image::RGB, size.x, size.y, false);
        envelope = juce::Image (juce::Image::ARGB, size.x, size.y, true);
        overlay = juce::Image (juce::Image::ARGB, size.x, size.y, true);
        changes.setSize (size.x, size.y);
    }

    // The settled scene is both what is drawn and what is stored as `drawn`, so any sway that was
    // held back keeps being measured from the last drawn position.
    const auto& target = settle (next, newMapping);
    changes.clear();
    markChanges (target, texts, newMapping, changes);
    if (!changes.isEmpty())
    {
        // Set before drawing because updateLayers, layEnvelopeOverBackdrop and the canvas all read
        // `mapping`; `drawn` still holds the old scene for their comparisons.
        mapping = newMapping;
        updateLayers (target, texts, resized);
        drawMovingShapes (target);
    }

    // Stored even when no tile changed, so the next comparison starts from this scene.
    drawn = target;
    drawnTexts = texts;
    mapping = newMapping;
    valid = true;
}

void FrameCanvasRenderer::layEnvelopeOverBackdrop (juce::Rectangle<int> columns)
{
    // Rebuilds `base` within the given rectangle: each pixel is copied from the backdrop, and the
    // envelope is blended over it where the envelope's pixel is not fully transparent.
    columns = columns.getIntersection (base.getBounds());
    if (columns.isEmpty())
        return;

    const juce::Image::BitmapData under (backdrop, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData over (envelope, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData result (base, juce::Image::BitmapData::writeOnly);
    for (auto y = columns.getY(); y < columns.getBottom(); ++y)
    {
        const auto* from = reinterpret_cast<const juce::PixelRGB*> (under.getPixelPointer (columns.getX(), y));
        const auto* cover = reinterpret_cast<const juce::PixelARGB*> (over.getPixelPointer (columns.getX(), y));
        auto* to = reinterpret_cast<juce::PixelRGB*> (result.getPixelPointer (columns.getX(), y));
        for (auto x = columns.getX(); x < columns.getRight(); ++x, ++from, ++cover, ++to)
        {
            *to = *from;
            // A premultiplied pixel of value zero is fully transparent and would leave the copy as
            // it is, so the blend is skipped.
            if (cover->getNativeARGB() != 0)
                to->blend (*cover);
        }
    }
}

void FrameCanvasRenderer::updateLayers (const VisualizerScene& next, const Texts& texts, bool resized)
{
    const auto& old = drawn;
    // `everything` covers a new frame or scene size; the backdrop also changes with `frozen`.
    const auto everything = resized || next.width != old.width || next.height != old.height;
    const auto newBackdrop = everything || next.frozen != old.frozen;

    if (newBackdrop)
        VisualizerLayers::drawBackdrop (backdrop, next, mapping);

    // The overlay depends on the frozen state, on whether there is a record, and on the texts.
    // drawOverlay is handed `overlayRuns`, which composite uses later as the overlay's visible
    // runs.
    if (everything || next.frozen != old.frozen || next.hasRecord != old.hasRecord || texts != drawnTexts)
        VisualizerLayers::drawOverlay (overlay, next, texts, mapping, overlayRuns);

    // The envelope is drawn again over the columns that changed bins shape:
    // a bin shapes its edges from the bin before the one before it to the
    // one after the one after it. Nearby ranges are drawn as one.
    const auto redraw = [&] (juce::Range<int> bins)
    {
        const auto columns = VisualizerLayers::drawEnvelopeBins (envelope, next, mapping, bins, envelopeScratch);
        // With a new backdrop, `base` is rebuilt in full at the end, so laying each band now would
        // be wasted work.
        if (!newBackdrop)
            layEnvelopeOverBackdrop (columns);
    };

    if (everything || next.envelopeShown != old.envelopeShown)
    {
        redraw ({0, VisualizerScene::numBins});
    }
    else
    {
        constexpr int reach = 2, gapToJoin = 4;
        juce::Range<int> pending;
        for (int j = 0; j < VisualizerScene::numBins; ++j)
        {
            if (juce::exactlyEqual (old.shapedBins[(size_t) j], next.shapedBins[(size_t) j]))
                continue;

            const juce::Range<int> shaped (juce::jmax (0, j - reach),
                                           juce::jmin (VisualizerScene::numBins, j + reach + 1));
            // Example: changes in bins 10 and 15 give ranges [8, 13) and [13, 18) with no gap, so
            // they are drawn as one range [8, 18). Changes in bins 10 and 20 give [8, 13) and [18,
            // 23), a gap of 5, which is above 4, so the first range is drawn before the second
            // starts.
            if (!pending.isEmpty() && shaped.getStart() - pending.getEnd() > gapToJoin)
            {
                redraw (pending);
                pending = {};
            }
            pending = pending.isEmpty() ? shaped : pending.getUnionWith (shaped);
        }
        if (!pending.isEmpty())
            redraw (pending);
    }

    if (newBackdrop)
        layEnvelopeOverBackdrop (base.getBounds());
}

void FrameCanvasRenderer::drawSpores (FrameCanvas& canvas, const VisualizerScene& next, int first, int end)
{
    for (auto i = first; i < end; ++i)
    {
        const auto& spore = next.spores[(size_t) i];
        // `moved` is passed as the canvas's allMarked flag. After a resize `valid` is false, so
        // the per-pixel checks stay on.
        const auto moved = valid && !(spore == drawn.spores[(size_t) i]);
        // The three stops, in position order, get the spore's hue: a darker centre with alpha
        // capped at 0.8, a lighter middle capped at 0.34, and a transparent rim.
        sporeGradient.setColour (0, juce::Colour::fromHSL (spore.hue, 0.65f, 0.48f, juce::jmin (spore.alpha, 0.8f)));
        sporeGradient.setColour (
            1, juce::Colour::fromHSL (spore.hue, 0.65f, 0.58f, juce::jmin (0.4f * spore.alpha, 0.34f)));
        sporeGradient.setColour (2, juce::Colour::fromHSL (spore.hue, 0.65f, 0.58f, 0.0f));
        canvas.fillRadialGradientDisc (spore.centre, spore.radius, sporeGradient, moved);
    }
}

void FrameCanvasRenderer::drawMovingShapes (const VisualizerScene& next)
{
    // The canvas first restores every marked tile from `base`, so shapes are drawn over an
    // untouched background and only inside changed tiles.
    FrameCanvas canvas (frame, changes, mapping.scale, mapping.offset, scratch);
    canvas.copyFrom (base);

    // Everything up to the envelope lies under it.
    const auto underEnvelope = next.hasRecord && next.envelopeShown;
    if (underEnvelope)
        canvas.setCoveringLayer (&envelope);

    for (int s = 0; s < VisualizerScene::numStrands; ++s)
    {
        const FrameCanvas::Stroke stroke{
            1.1f, juce::Colour (VisualizerScene::strandColours[s]).withAlpha ((juce::uint8) 0x47)};
        // Strands are thin single strokes with flat ends; `moved` becomes the canvas's allMarked
        // flag.
        const auto moved = valid && next.strands[(size_t) s] != drawn.strands[(size_t) s];
        canvas.strokeGraph (next.strands[(size_t) s], &stroke, 1, false, moved);
    }

    for (const auto& mushroom : next.mushrooms)
    {
        // The stem is stroked as nine points; then the cap is drawn over its top end, and a small
        // highlight over the cap.
        const auto stem = stemPoints (mushroom);
        canvas.strokeShortPath (stem.data(), (int) stem.size(), 1.6f, juce::Colour (0x8c786450));

        const auto capX = mushroom.x + mushroom.sway;
        const auto capTop = mushroom.base - mushroom.stemHeight;
        canvas.fillEllipse ({capX - mushroom.capHalfWidth, capTop - 3.6f, 2.0f * mushroom.capHalfWidth, 7.2f},
                            juce::Colour (mushroom.capColour));
        canvas.fillEllipse ({capX - 2.4f, capTop - 1.9f, 1.8f, 1.8f},
                            juce::Colours::white.withAlpha ((juce::uint8) 0x8c));
    }

    const auto& plot = next.plot;
    if (next.hasRecord)
    {
        for (int part = 0; part < 2; ++part)
            canvas.fillRect (next.getRegionRect (part), Palette::accent.withAlpha ((juce::uint8) 0x0d));

        if (next.numSlices > 1)
        {
            canvas.fillRect (next.getSliceRect(), Palette::accent.withAlpha ((juce::uint8) 0x21));
            if (plot.getHeight() > 0.0f)
                for (int i = 1; i < next.numSlices; ++i)
                    canvas.fillRect ({(float) (int) ((float) i * plot.getWidth() / (float) next.numSlices + 12.0f),
                                      plot.getY(), 1.0f, plot.getHeight()},
                                     Palette::border.withAlpha ((juce::uint8) 0xcc));
        }
    }

    for (int k = 0; k < VisualizerScene::numWaves; ++k)
    {
        const auto colour = juce::Colour (VisualizerScene::waveColours[k]);
        // A wide faint stroke under a thin brighter one, both sharing the same segments and both
        // with round ends.
        const FrameCanvas::Stroke strokes[] = {{4.0f, colour.withAlpha ((juce::uint8) 0x17)},
                                               {1.4f, colour.withAlpha ((juce::uint8) 0x4c)}};
        const auto moved = valid && next.waves[(size_t) k] != drawn.waves[(size_t) k];
        canvas.strokeGraph (next.waves[(size_t) k], strokes, 2, true, moved);
    }

    // Spores before numSporesUnderEnvelope are drawn under the envelope layer; the rest are drawn
    // above it once the covering layer is dropped.
    drawSpores (canvas, next, 0, VisualizerScene::numSporesUnderEnvelope);

    canvas.setCoveringLayer (nullptr);

    if (next.hasRecord)
    {
        drawSpores (canvas, next, VisualizerScene::numSporesUnderEnvelope, VisualizerScene::numSpores);

        canvas.fillRect (next.getWriteLine(), Palette::textFaint.withAlpha ((juce::uint8) 0xb3));

        for (int i = 0; i < VisualizerScene::numMarkers; ++i)
        {
            if (!next.isMarkerShown (i))
                continue;

            // The first marker is larger and stronger: its line alpha is 0.95 × 0.8 = 0.76 against
            // 0.6 × 0.8 = 0.48 for the others, and its cap keeps its own colour while the others
            // get alpha 0xab.
            const auto first = i == 0;
            const auto x = next.getMarkerX (i);
            canvas.fillRect ({x - 1.0f, plot.getY() + 7.0f, 2.0f, juce::jmax (plot.getHeight() - 7.0f, 0.0f)},
                             rgbAt (0x786450, (first ? 0.95f : 0.6f) * 0.8f));

            const auto capHalfWidth = first ? 5.0f : 4.0f;
            const auto capHalfHeight = first ? 3.4f : 2.8f;
            const auto cap = juce::Colour (VisualizerScene::capColours[i % 3]);
            canvas.fillEllipse (
                {x - capHalfWidth, plot.getY() + 3.0f - capHalfHeight, 2.0f * capHalfWidth, 2.0f * capHalfHeight},
                first ? cap : cap.withAlpha ((juce::uint8) 0xab));
            canvas.fillEllipse ({x - 2.3f, plot.getY() + 1.1f, 1.8f, 1.8f},
                                juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
        }

        const auto bar = next.getActivityBar();
        if (!bar.isEmpty())
            canvas.fillRoundedRectangle (bar, 1.5f, rgbAt (0xe9c46a, next.activity * 0.55f));
    }
    else
    {
        drawSpores (canvas, next, VisualizerScene::numSporesUnderEnvelope, VisualizerScene::numSpores);
    }

    // The overlay goes last, over everything else, limited to its visible runs.
    canvas.composite (overlay, overlayRuns);
}
