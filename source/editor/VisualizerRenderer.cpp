/*
 * Brings a layered picture in device pixels up to a new scene by marking and redrawing only the
 * tiles that changed. Each pass first settles the scene, holding back sway smaller than a quarter
 * pixel, then either marks every tile (on a new size, mapping, freeze state, record, texts,
 * envelope visibility or slice count) or marks each moved shape's old and new places. render fills
 * its masks in order, ground then underlay then the whole picture, each including the one before.
 * It then redraws the rarely changing layers and paints ground and underlay only inside their
 * masks, keeping the drawn scene and texts as the baseline for the next pass.
 */
#include "VisualizerRenderer.h"

#include "TilePainter.h"

#include <cmath>

namespace
{
// A bin shapes the envelope's edges from the bin before the one before it to
// the bin after the one after it.
constexpr int envelopeBinReach = 2;

// The smallest rectangle holding all the points, even when they line up.
juce::Rectangle<float> boundsOf (std::initializer_list<juce::Point<float>> points)
{
    // Starts from the first point, so the list must not be empty; every call here passes four
    // points. Points in a line give a zero-width or zero-height rectangle, which the caller's
    // expanded(reach) widens.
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
    // Only the shared prefix is compared, so lists of different lengths cannot be read past their
    // ends when the assertion is compiled out.
    const auto common = juce::jmin (before.size(), after.size());
    // Segment i joins points i and i + 1 and is marked if either end moved. If only point 3 moves,
    // segments 2 and 3 are marked, each with its old and new positions.
    for (size_t i = 0; i + 1 < common; ++i)
        if (before[i] != after[i] || before[i + 1] != after[i + 1])
            mark (boundsOf ({before[i], before[i + 1], after[i], after[i + 1]}).expanded (reach));
}

juce::Rectangle<float> discBounds (const VisualizerScene::Spore& spore)
{
    return {spore.centre.x - spore.radius, spore.centre.y - spore.radius, 2.0f * spore.radius, 2.0f * spore.radius};
}

// Converts component-unit areas to device rectangles through the mapping and marks them in the
// mask; it holds references, so it lives only inside one marking call.
struct Marker
{
    const VisualizerLayers::Mapping& target;
    TileMask& mask;

    void operator() (juce::Rectangle<float> area) const { mask.mark (target.toDevice (area)); }

    // Both places of a shape that moved or changed.
    void either (juce::Rectangle<float> before, juce::Rectangle<float> after, float reach) const
    {
        // An unchanged shape marks nothing; an empty place (a shape not shown) is skipped, so a
        // shape appearing or vanishing marks only the place where it is shown.
        if (before == after)
            return;
        for (const auto& area : {before, after})
            if (!area.isEmpty())
                (*this) (area.expanded (reach));
    }

    // Walks spores [first, end); a changed spore marks both its old and new disc, widened by half
    // a unit.
    void spores (const VisualizerScene& old, const VisualizerScene& next, int first, int end) const
    {
        for (auto i = first; i < end; ++i)
        {
            if (old.spores[(size_t) i] == next.spores[(size_t) i])
                continue;
            (*this) (discBounds (old.spores[(size_t) i]).expanded (0.5f));
            (*this) (discBounds (next.spores[(size_t) i]).expanded (0.5f));
        }
    }
};
} // namespace

void VisualizerRenderer::markChanges (const VisualizerScene& next, const Texts& texts, TileMask& mask)
{
    // The mask is sized to the frame before any marking, so markAll covers exactly the frame.
    const auto size = mapping.getFrameSize (next.width, next.height);
    mask.setSize (size.x, size.y);
    // Settling and comparing use the current mapping, so the prediction is for the mapping last
    // rendered; this overwrites the member `settled`.
    const auto& target = settle (next, mapping);
    if (changesEverything (target, texts, mapping))
    {
        mask.markAll();
        return;
    }

    // Unlike render, all four groups of marks go into the one caller's mask.
    markGround (target, mapping, mask);
    markEnvelope (target, mapping, mask);
    markUnderEnvelope (target, mapping, mask);
    markOverEnvelope (target, mapping, mask);
}

const VisualizerScene& VisualizerRenderer::settle (const VisualizerScene& next, const Mapping& target)
{
    // `settled` starts as a full copy of next; with no valid frame, or a new mapping or size,
    // everything is redrawn anyway, so nothing is held back.
    settled = next;
    if (!valid || target != mapping || next.width != drawn.width || next.height != drawn.height)
        return settled;

    // The ground's strands and stems sway by hundredths of a pixel per tick;
    // they are drawn again once they have moved a quarter of a pixel, which
    // only the shading of their edges could show. The strands lie within a
    // few tiles of each other, so they are drawn again together, when the
    // fastest of them has moved that far.
    constexpr float quarterPixel = 0.25f;
    // Largest vertical shift of any strand point, in component units; times scale gives device
    // pixels. At scale 2, a shift of 0.1 gives 0.2 < 0.25, so all strands keep their drawn
    // positions; 0.13 gives 0.26 and all take the new ones.
    auto moved = 0.0f;
    for (int s = 0; s < VisualizerScene::numStrands; ++s)
    {
        const auto& before = drawn.strands[(size_t) s];
        const auto& now = next.strands[(size_t) s];
        for (size_t i = 0; i < now.size() && i < before.size(); ++i)
            moved = juce::jmax (moved, std::abs (now[i].y - before[i].y));
    }
    if (moved * target.scale < quarterPixel)
        settled.strands = drawn.strands;

    // Each mushroom is held back on its own, by its sway alone.
    for (int i = 0; i < VisualizerScene::numMushrooms; ++i)
    {
        auto& now = settled.mushrooms[(size_t) i];
        const auto& before = drawn.mushrooms[(size_t) i];
        if (std::abs (now.sway - before.sway) * target.scale < quarterPixel)
            now.sway = before.sway;
    }

    return settled;
}

bool VisualizerRenderer::changesEverything (const VisualizerScene& next, const Texts& texts,
                                            const Mapping& target) const
{
    const auto& old = drawn;
    // Any of these alters pixels across the frame or in layers drawn as a whole. The slice count
    // is compared only with a record, since update leaves it 0 without one, and a change of
    // hasRecord is caught anyway.
    return !valid || target != mapping || next.width != old.width || next.height != old.height ||
           next.frozen != old.frozen || next.hasRecord != old.hasRecord || texts != drawnTexts ||
           next.envelopeShown != old.envelopeShown || (next.hasRecord && next.numSlices != old.numSlices);
}

void VisualizerRenderer::markGround (const VisualizerScene& next, const Mapping& target, TileMask& mask) const
{
    const auto& old = drawn;
    const Marker mark{target, mask};

    for (int s = 0; s < VisualizerScene::numStrands; ++s)
        markChangedSegments (old.strands[(size_t) s], next.strands[(size_t) s], 1.0f, mark);

    for (int i = 0; i < VisualizerScene::numMushrooms; ++i)
        mark.either (old.mushrooms[(size_t) i].getBounds(), next.mushrooms[(size_t) i].getBounds(), 1.5f);

    // Reaching here means hasRecord is unchanged, so without a record the old scene has no region
    // or slice to clear either.
    if (!next.hasRecord)
        return;

    // A region running past the buffer's end is two rectangles, so both parts are compared.
    for (int part = 0; part < 2; ++part)
        mark.either (old.getRegionRect (part), next.getRegionRect (part), 0.5f);
    mark.either (old.getSliceRect(), next.getSliceRect(), 0.5f);
}

void VisualizerRenderer::markEnvelope (const VisualizerScene& next, const Mapping& target, TileMask& mask) const
{
    if (!next.hasRecord)
        return;

    const auto& old = drawn;
    const Marker mark{target, mask};
    const auto& plot = next.plot;
    for (int j = 0; j < VisualizerScene::numBins; ++j)
    {
        // Exact float comparison: any change to a bin's shaped value marks its reach.
        if (juce::exactlyEqual (old.shapedBins[(size_t) j], next.shapedBins[(size_t) j]))
            continue;

        // Bin j shapes the envelope from the centre of bin j - 2 to that of bin j + 2; near the
        // ends the area runs out to x = 0 or the scene's width. Vertically it covers the plot plus
        // 3 units below, widened by 2.
        const auto left = j < envelopeBinReach ? 0.0f : next.getBinCentreX (j - envelopeBinReach);
        const auto right = j + envelopeBinReach >= VisualizerScene::numBins ? (float) next.width
                                                                            : next.getBinCentreX (j + envelopeBinReach);
        mark (juce::Rectangle<float>::leftTopRightBottom (left, plot.getY(), right, plot.getBottom() + 3.0f)
                  .expanded (2.0f));
    }
}

void VisualizerRenderer::markUnderEnvelope (const VisualizerScene& next, const Mapping& target, TileMask& mask) const
{
    const auto& old = drawn;
    const Marker mark{target, mask};

    for (int k = 0; k < VisualizerScene::numWaves; ++k)
        markChangedSegments (old.waves[(size_t) k], next.waves[(size_t) k], 2.5f, mark);

    // Only the first numSporesUnderEnvelope spores belong to the underlay; the rest are marked in
    // markOverEnvelope.
    mark.spores (old, next, 0, VisualizerScene::numSporesUnderEnvelope);
}

void VisualizerRenderer::markOverEnvelope (const VisualizerScene& next, const Mapping& target, TileMask& mask) const
{
    const auto& old = drawn;
    const Marker mark{target, mask};

    mark.spores (old, next, VisualizerScene::numSporesUnderEnvelope, VisualizerScene::numSpores);

    if (!next.hasRecord)
        return;

    mark.either (old.getWriteLine(), next.getWriteLine(), 0.5f);
    mark.either (old.getActivityBar(), next.getActivityBar(), 1.0f);

    for (int i = 0; i < VisualizerScene::numMarkers; ++i)
    {
        // A marker's old place is cleared only if it was shown, and its new place marked only if
        // it is shown now.
        if (juce::exactlyEqual (old.markers[(size_t) i], next.markers[(size_t) i]))
            continue;
        if (old.isMarkerShown (i))
            mark (old.getMarkerBounds (i).expanded (1.0f));
        if (next.isMarkerShown (i))
            mark (next.getMarkerBounds (i).expanded (1.0f));
    }
}

void VisualizerRenderer::render (const VisualizerScene& next, const Texts& texts, const Mapping& newMapping)
{
    const auto size = newMapping.getFrameSize (next.width, next.height);
    // Also true on the first render, when no frame is valid.
    const auto resized =
        !valid || newMapping != mapping || underlay.getWidth() != size.x || underlay.getHeight() != size.y;

    if (resized)
    {
        valid = false;
        // With an empty frame the underlay is released and valid stays false, so hasFrame reports
        // no frame and drawOverEnvelope draws nothing; mapping and drawn are left as they were.
        if (size.x <= 0 || size.y <= 0)
        {
            underlay = {};
            return;
        }

        // The three opaque layers are RGB and left uncleared; envelope and overlay are ARGB and
        // cleared to transparent, since they are laid over others.
        for (auto* image : {&backdrop, &ground, &underlay})
            *image = juce::Image (juce::Image::RGB, size.x, size.y, false);
        for (auto* image : {&envelope, &overlay})
            *image = juce::Image (juce::Image::ARGB, size.x, size.y, true);
        for (auto* mask : {&groundChanges, &underlayChanges, &changes, &overlayTiles})
            mask->setSize (size.x, size.y);
    }

    const auto& target = settle (next, newMapping);
    // overlayTiles is not cleared here; drawOverlay sets it whenever the overlay is redrawn.
    const auto masks = {&groundChanges, &underlayChanges, &changes};
    for (auto* mask : masks)
        mask->clear();
    if (changesEverything (target, texts, newMapping))
    {
        for (auto* mask : masks)
            mask->markAll();
    }
    else
    {
        // The order builds the nesting: ground marks are copied into the underlay mask before
        // envelope and under-envelope marks are added, and all of those into `changes`, so a
        // ground change also rebuilds the underlay over it.
        markGround (target, newMapping, groundChanges);
        underlayChanges.include (groundChanges);
        markEnvelope (target, newMapping, underlayChanges);
        markUnderEnvelope (target, newMapping, underlayChanges);
        changes.include (underlayChanges);
        markOverEnvelope (target, newMapping, changes);
    }

    // Settling and marking above must compare against the old mapping, so the member is replaced
    // only now, before updateLayers and drawLayers, which draw with it.
    mapping = newMapping;
    // When nothing changed nothing is drawn, but drawn still becomes the settled scene.
    if (!changes.isEmpty())
    {
        updateLayers (target, texts, resized);
        drawLayers (target);
    }

    // Storing the settled scene lets held-back sway keep building up against the drawn positions
    // until it passes a quarter pixel.
    drawn = target;
    drawnTexts = texts;
    valid = true;
}

void VisualizerRenderer::updateLayers (const VisualizerScene& next, const Texts& texts, bool resized)
{
    const auto& old = drawn;
    const auto everything = resized || next.width != old.width || next.height != old.height;

    if (everything || next.frozen != old.frozen)
        VisualizerLayers::drawBackdrop (backdrop, next, mapping);

    // The overlay's texts and border depend only on size, freeze state, record presence and texts.
    if (everything || next.frozen != old.frozen || next.hasRecord != old.hasRecord || texts != drawnTexts)
        VisualizerLayers::drawOverlay (overlay, next, texts, mapping, overlayTiles);

    // The envelope is drawn again over the columns that changed bins shape.
    // Nearby ranges are drawn as one.
    const auto redraw = [&] (juce::Range<int> bins)
    { VisualizerLayers::drawEnvelopeBins (envelope, next, mapping, bins, envelopeScratch); };

    if (everything || next.envelopeShown != old.envelopeShown)
    {
        redraw ({0, VisualizerScene::numBins});
        return;
    }

    // Ranges no more than 4 bins apart are joined. Bins 10 and 17 give [8, 13) and [15, 20); 15 -
    // 13 = 2, so one redraw of [8, 20). Bins 10 and 30 give [8, 13) and [28, 33); 28 - 13 = 15 >
    // 4, so [8, 13) is drawn first.
    constexpr int gapToJoin = 4;
    juce::Range<int> pending;
    for (int j = 0; j < VisualizerScene::numBins; ++j)
    {
        if (juce::exactlyEqual (old.shapedBins[(size_t) j], next.shapedBins[(size_t) j]))
            continue;

        // Bin j's reach, clamped to [0, numBins).
        const juce::Range<int> shaped (juce::jmax (0, j - envelopeBinReach),
                                       juce::jmin (VisualizerScene::numBins, j + envelopeBinReach + 1));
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

void VisualizerRenderer::drawLayers (const VisualizerScene& next)
{
    const auto toDevice = mapping.getTransform();
    const auto everywhere = underlay.getBounds();

    {
        // The ground's Graphics lives in its own block, so it is gone before the ground is laid
        // into the underlay.
        juce::Graphics g (ground);
        TilePainter painter (g, &groundChanges, toDevice);
        // The painter limits both the backdrop copy and the shapes to the ground's changed tiles;
        // `drawn` still holds the previous scene here.
        painter.layImage (backdrop, everywhere);
        shapes.drawGround (painter, next, drawn);
    }

    juce::Graphics g (underlay);
    TilePainter painter (g, &underlayChanges, toDevice);
    painter.layImage (ground, everywhere);
    shapes.drawUnderEnvelope (painter, next, drawn);
    // The envelope is laid only over its reachable bounds, converted to device pixels and rounded
    // outward to whole pixels.
    if (next.hasRecord && next.envelopeShown)
        painter.layImage (envelope,
                          mapping.toDevice (VisualizerLayers::getEnvelopeBounds (next)).getSmallestIntegerContainer());
}

void VisualizerRenderer::drawOverEnvelope (juce::Graphics& g)
{
    if (!valid)
        return;

    // A null mask paints within g's clip wherever shapes lie; the overlay is laid only in the
    // tiles that hold texts or border.
    TilePainter painter (g, nullptr, mapping.getTransform());
    shapes.drawOverEnvelope (painter, drawn);
    painter.layImage (overlay, underlay.getBounds(), &overlayTiles);
}
