#pragma once

#include "TileMask.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>
#include <vector>

// Draws the visualiser's moving shapes straight into its opaque frame image,
// in device pixels, and only inside the marked tiles of a mask. Shapes are
// given in component units and mapped with the frame's scale and offset.
// Edges are anti-aliased from the distance to the shape; colours blend with
// JUCE's own pixel arithmetic, so a shape matches what a Graphics context
// draws up to the shading of its edge pixels.
class FrameCanvas
{
public:
    struct Stroke
    {
        float thickness; // component units
        juce::Colour colour;
    };

    // One straight piece of a stroked line, in device pixels, with the
    // distance of pixel centres to it. A flat end cuts the stroke square at
    // the piece's start or end; otherwise ends and joins are round.
    struct Segment
    {
        Segment (juce::Point<float> start, juce::Point<float> finish, bool flatAtStart, bool flatAtEnd) noexcept
            : a (start), d (finish - start), flatStart (flatAtStart), flatEnd (flatAtEnd)
        {
            lengthSquared = d.x * d.x + d.y * d.y;
            length = std::sqrt (lengthSquared);
            inverseLengthSquared = lengthSquared > 0.0f ? 1.0f / lengthSquared : 0.0f;
            inverseLength = length > 0.0f ? 1.0f / length : 0.0f;
            slope = std::abs (d.x) > 1.0e-6f ? d.y / d.x : 0.0f;
            cosine = std::abs (d.x) * inverseLength;
            secant = std::sqrt (1.0f + slope * slope);
        }

        juce::Point<float> end() const noexcept { return a + d; }

        float getDistance (juce::Point<float> p) const noexcept
        {
            const auto fromA = p - a;
            const auto t = (fromA.x * d.x + fromA.y * d.y) * inverseLengthSquared;
            if (t >= 0.0f && t <= 1.0f)
                return std::abs (fromA.x * d.y - fromA.y * d.x) * inverseLength;

            const auto offset = t < 0.0f ? fromA : fromA - d;
            return std::sqrt (offset.x * offset.x + offset.y * offset.y);
        }

        void accumulate (juce::Point<float> p, const float* halfWidths, float* coverage, int numStrokes) const noexcept
        {
            const auto fromA = p - a;
            const auto t = (fromA.x * d.x + fromA.y * d.y) * inverseLengthSquared;

            auto distance = 0.0f;
            auto alongFactor = 1.0f;
            if ((t < 0.0f && flatStart) || (t > 1.0f && flatEnd))
            {
                distance = length > 0.0f ? std::abs (fromA.x * d.y - fromA.y * d.x) * inverseLength
                                         : std::sqrt (fromA.x * fromA.x + fromA.y * fromA.y);
                const auto beyond = t < 0.0f ? -t * length : (t - 1.0f) * length;
                alongFactor = clamp (0.5f - beyond);
            }
            else
            {
                distance = getDistance (p);
            }

            for (int s = 0; s < numStrokes; ++s)
                coverage[s] = juce::jmax (coverage[s], clamp (halfWidths[s] - distance + 0.5f) * alongFactor);
        }

        juce::Point<float> a, d;
        bool flatStart, flatEnd;
        float lengthSquared, length, inverseLengthSquared, inverseLength, slope, cosine, secant;
    };

    // Working memory kept between frames, so that drawing allocates nothing
    // once it has grown.
    struct Scratch
    {
        std::vector<juce::PixelARGB> lookupTable;
        std::vector<Segment> segments;
        std::vector<juce::uint8> levels;
        std::array<juce::PixelARGB, 256> colourByLevel;
    };

    FrameCanvas (juce::Image& rgbFrame, const TileMask& mask, float scale, juce::Point<float> offset, Scratch& scratch);

    juce::Point<float> toDevice (juce::Point<float> p) const noexcept { return p * scale + offset; }
    juce::Rectangle<float> toDevice (juce::Rectangle<float> r) const noexcept;

    // Copies the marked tiles of an image of the frame's size and kind.
    void copyFrom (const juce::Image& rgbImage);

    // Shapes drawn from here on lie under this premultiplied ARGB layer of the
    // frame's size, which the frame already shows laid over them: each pixel
    // blends as if drawn first and covered by the layer afterwards. Null
    // draws on top again.
    void setCoveringLayer (const juce::Image* argbLayer);
    // Lays a premultiplied ARGB image of the frame's size over the frame,
    // within the given rows' runs of visible pixels.
    void composite (const juce::Image& argbImage, const std::vector<std::vector<TileMask::Span>>& visibleRuns);

    void fillRect (juce::Rectangle<float> area, juce::Colour colour);
    void fillEllipse (juce::Rectangle<float> area, juce::Colour colour);
    // A rectangle with its corners rounded, as a Graphics context rounds them:
    // the corner shrinks to half the width or height where those are smaller.
    void fillRoundedRectangle (juce::Rectangle<float> area, float cornerSize, juce::Colour colour);

    // A line through points of growing x, joined and ended round (or ended
    // flat), drawn once per stroke in order: the strokes share the geometry.
    // With allMarked, the caller vouches that every pixel the shape touches
    // lies in a marked tile (it moved, and its old and new places are
    // marked), which spares the checks.
    void strokeGraph (const std::vector<juce::Point<float>>& points, const Stroke* strokes, int numStrokes,
                      bool roundEnds, bool allMarked = false);
    // A short open path of a few points, joined round and ended flat.
    void strokeShortPath (const juce::Point<float>* points, int numPoints, float thickness, juce::Colour colour);

    // A disc filled with a radial gradient, as a Graphics context fills an
    // ellipse with it: the gradient's lookup table and the same sampling.
    void fillRadialGradientDisc (juce::Point<float> centre, float radius, juce::ColourGradient& gradient,
                                 bool allMarked = false);

private:
    static float clamp (float v) noexcept { return juce::jlimit (0.0f, 1.0f, v); }

    // A premultiplied colour into a pixel, under a covering layer's pixel
    // when there is one; a colour scaled by its edge level already.
    static void blendInto (juce::PixelRGB& pixel, const juce::PixelARGB* cover, juce::PixelARGB colour) noexcept
    {
        if (cover != nullptr && cover->getNativeARGB() != 0)
            putUnder (pixel, *cover, colour);
        else if (colour.getAlpha() >= 0xff)
            pixel.set (colour);
        else
            pixel.blend (colour);
    }

    // Blends a premultiplied colour into a pixel with an edge level, 255 and
    // above meaning fully, as the renderer does for paths.
    void put (int x, int y, juce::PixelARGB colour, int level) noexcept;
    // The same with an extra alpha even at 255, as for rectangles' edges.
    void putPartial (int x, int y, juce::PixelARGB colour, int level) noexcept;
    // Blends a premultiplied colour already scaled by its edge level.
    void putScaled (int x, int y, juce::PixelARGB colour) noexcept;
    static void putUnder (juce::PixelRGB& pixel, juce::PixelARGB cover, juce::PixelARGB colour) noexcept;
    bool isMarked (int x, int y) const noexcept;
    juce::Rectangle<int> clipToFrame (juce::Rectangle<float> devicePixels) const noexcept;

    juce::Image::BitmapData data;
    std::optional<juce::Image::BitmapData> covering;
    const TileMask& mask;
    const float scale;
    const juce::Point<float> offset;
    Scratch& scratch;
};
