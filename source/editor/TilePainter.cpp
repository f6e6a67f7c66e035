/*
 * Clips a Graphics context to what may be drawn, then lets the caller draw: begin picks the clip
 * and saves the state, and each caller restores it after drawing. The constructor reads the
 * physical pixel scale under the transform once, inside a saved state, so the context is left as
 * it was.
 */
#include "TilePainter.h"

#include <cmath>

TilePainter::TilePainter (juce::Graphics& context, const TileMask* tileMask, const juce::AffineTransform& toDevice)
    : g (context), mask (tileMask), transform (toDevice)
{
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (transform);
    strokeAccuracy = g.getInternalContext().getPhysicalPixelScaleFactor();
}

juce::Rectangle<int> TilePainter::coveringPixels (juce::Rectangle<float> devicePixels) noexcept
{
    // Example: (2.3, 5.0) to (7.6, 9.0) gives (1, 4) to (9, 10).
    return juce::Rectangle<int>::leftTopRightBottom (
        (int) std::floor (devicePixels.getX()) - 1, (int) std::floor (devicePixels.getY()) - 1,
        (int) std::ceil (devicePixels.getRight()) + 1, (int) std::ceil (devicePixels.getBottom()) + 1);
}

bool TilePainter::touches (juce::Rectangle<float> area) const
{
    const auto pixels = coveringPixels (area.transformedBy (transform));
    return mask != nullptr ? mask->intersects (pixels) : g.clipRegionIntersects (pixels);
}

bool TilePainter::begin (juce::Rectangle<int> devicePixels, bool allMarked, const TileMask* holding)
{
    // No per-tile clip is needed here, so the area itself is the clip.
    if ((mask == nullptr || allMarked || mask->isFull()) && holding == nullptr)
    {
        if (!g.clipRegionIntersects (devicePixels))
            return false;
        g.saveState();
        g.reduceClipRegion (devicePixels);
        return true;
    }

    // With both a mask and holding, only tiles marked in both count; with holding alone, its own
    // tiles.
    if (mask != nullptr)
        mask->getMarkedWithin (devicePixels, tiles, holding);
    else
        holding->getMarkedWithin (devicePixels, tiles);
    if (tiles.isEmpty())
        return false;

    g.saveState();
    // Cutting to the bounds first means a single tile needs no outline at all.
    g.reduceClipRegion (tiles.getBounds());
    if (tiles.getNumRectangles() > 1)
    {
        // As an outline the clip becomes an edge table, which the renderer
        // meets each shape with in one pass down its rows; a list of
        // rectangles it would cut out of every shape one by one.
        outline.clear();
        for (const auto& r : tiles)
            outline.addRectangle (r);
        g.reduceClipRegion (outline);
    }
    return true;
}

void TilePainter::layImage (const juce::Image& image, juce::Rectangle<int> within, const TileMask* holding)
{
    if (begin (within, false, holding))
    {
        // The image has the device pixels' size and is drawn at the origin; the clip decides which
        // parts show.
        g.drawImageAt (image, 0, 0);
        g.restoreState();
    }
}

void TilePainter::layImageAt (const juce::Image& image, juce::Point<int> topLeft, float opacity, bool allMarked)
{
    if (begin ({topLeft.x, topLeft.y, image.getWidth(), image.getHeight()}, allMarked))
    {
        g.setOpacity (opacity);
        g.drawImageAt (image, topLeft.x, topLeft.y);
        g.restoreState();
    }
}
