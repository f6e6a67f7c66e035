#pragma once

#include "TileMask.h"

#include <juce_graphics/juce_graphics.h>

// Draws with a Graphics context whose coordinates are device pixels, limiting
// each drawing to the marked tiles of a mask that it touches, so that the
// rest keeps what it showed; without a mask, to the context's own clip.
// Shapes are given in component units and mapped to device pixels with a
// transform.
class TilePainter
{
public:
    TilePainter (juce::Graphics& context, const TileMask* mask, const juce::AffineTransform& toDevice);

    // Calls draw once with the context clipped to the marked tiles under an
    // area (component units, taking in all the drawing reaches, such as half
    // a stroke) and mapped to device pixels; not at all when no marked tile
    // lies there. With allMarked, the caller vouches that every pixel the
    // drawing touches lies in a marked tile (the shape moved, and both its
    // old and its new place were marked), and the context is clipped to the
    // area alone, which spares the renderer cutting the shape to the tiles.
    template <typename DrawFn>
    void paint (juce::Rectangle<float> area, DrawFn&& draw, bool allMarked = false)
    {
        if (begin (coveringPixels (area.transformedBy (transform)), allMarked))
        {
            g.addTransform (transform);
            draw (g);
            g.restoreState();
        }
    }

    // Whether anything may be drawn under an area in component units.
    bool touches (juce::Rectangle<float> area) const;

    // Lays a small image at a whole pixel, faded by an opacity, within the
    // marked tiles it covers; allMarked as for paint.
    void layImageAt (const juce::Image& image, juce::Point<int> topLeft, float opacity, bool allMarked = false);

    // Lays an image of the device pixels' size over the marked tiles within
    // an area of device pixels and, with holding, within the tiles it marks
    // too.
    void layImage (const juce::Image& image, juce::Rectangle<int> within, const TileMask* holding = nullptr);

    juce::Point<float> toDevice (juce::Point<float> p) const noexcept { return p.transformedBy (transform); }

    // The accuracy that a Graphics context under the transform passes on to
    // the strokes it makes, so that a stroke made once matches its own.
    float getStrokeAccuracy() const noexcept { return strokeAccuracy; }

private:
    // Every pixel an area in device pixels touches, and one more around for
    // the shading of its edges.
    static juce::Rectangle<int> coveringPixels (juce::Rectangle<float> devicePixels) noexcept;

    // Saves the context's state and limits it to what may be drawn within an
    // area: the marked tiles there, or the area itself (allMarked, or
    // without a mask); false, with nothing saved, when nothing may.
    bool begin (juce::Rectangle<int> devicePixels, bool allMarked, const TileMask* holding = nullptr);

    juce::Graphics& g;
    const TileMask* mask;
    const juce::AffineTransform transform;
    float strokeAccuracy = 1.0f;
    juce::RectangleList<int> tiles;
    juce::Path outline;
};
