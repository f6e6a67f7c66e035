/*
 * Rasterises antialiased rectangles, ellipses, rounded rectangles, polyline strokes and
 * radial-gradient discs straight into an RGB frame, mapping logical coordinates to device pixels
 * by a scale and an offset. Writes go only to pixels marked in the TileMask, checked by its spans
 * or per pixel, unless a caller passes allMarked. An optional ARGB covering layer lies above the
 * frame; where its pixel is non-zero, new colour is mixed beneath it by putUnder, so the covering
 * still shows on top. Coverage becomes a level from 0 to 255, which goes through put, putPartial
 * or putScaled, and Scratch lends reusable buffers to strokes and gradients.
 */
#include "FrameCanvas.h"

#include <cmath>
#include <limits>

namespace
{
// Coverage of a pixel by a shape whose edge lies signedDistance device
// pixels from the pixel's centre (negative inside), as a level of 0 to 255.
int levelFromDistance (float signedDistance) noexcept
{
    // A pixel centre 0.2 px inside the edge (-0.2) gives coverage 0.7 and level 179; at 0.5 px or
    // more outside it gives 0, and at 0.5 px or more inside it gives 255.
    const auto coverage = 0.5f - signedDistance;
    if (coverage <= 0.0f)
        return 0;
    if (coverage >= 1.0f)
        return 255;
    return (int) (coverage * 255.0f + 0.5f);
}

// Rounds to the nearest level, so a coverage of 0.5 gives 128.
int levelFromCoverage (float coverage) noexcept { return (int) (coverage * 255.0f + 0.5f); }

// Steps per device pixel of the distance tables of strokes.
constexpr int distanceSteps = 32;
} // namespace

// Holds read-write bitmap data on the frame for the canvas's lifetime. The frame must be RGB and
// the mask must have the frame's size.
FrameCanvas::FrameCanvas (juce::Image& rgbFrame, const TileMask& tileMask, float frameScale,
                          juce::Point<float> frameOffset, Scratch& scratchMemory)
    : data (rgbFrame, juce::Image::BitmapData::readWrite)
    , mask (tileMask)
    , scale (frameScale)
    , offset (frameOffset)
    , scratch (scratchMemory)
{
    jassert (rgbFrame.getFormat() == juce::Image::RGB);
    jassert (mask.getWidth() == data.width && mask.getHeight() == data.height);
}

// Position and size are scaled, but only the position is offset; with scale 2 and offset (10, 0),
// the rectangle (1, 1, 4, 4) becomes (12, 2, 8, 8).
juce::Rectangle<float> FrameCanvas::toDevice (juce::Rectangle<float> r) const noexcept
{
    return {r.getX() * scale + offset.x, r.getY() * scale + offset.y, r.getWidth() * scale, r.getHeight() * scale};
}

// Passing nullptr removes the covering. Otherwise the layer must match the frame's size, and its
// read-only bitmap data is kept until the next call.
void FrameCanvas::setCoveringLayer (const juce::Image* argbLayer)
{
    covering.reset();
    if (argbLayer != nullptr)
    {
        jassert (argbLayer->getWidth() == data.width && argbLayer->getHeight() == data.height);
        covering.emplace (*argbLayer, juce::Image::BitmapData::readOnly);
    }
}

void FrameCanvas::putUnder (juce::PixelRGB& pixel, juce::PixelARGB cover, juce::PixelARGB colour) noexcept
{
    // The frame shows cover + (1 - coverAlpha) * below. Blending the colour
    // into `below` and covering it again comes to:
    // pixel (1 - a) + a * cover + (1 - coverAlpha) * colour.
    const auto a = (juce::uint32) colour.getAlpha();
    const auto keep = 256u - a;
    // Weights are out of 256, so the shift by 8 divides them back. An opaque colour (a = 255)
    // leaves keep at 1, and each channel is clamped to 255.
    const auto through = 256u - (juce::uint32) cover.getAlpha();
    const auto channel = [&] (juce::uint32 frame, juce::uint32 coverValue, juce::uint32 colourValue)
    { return (juce::uint8) juce::jmin (255u, (frame * keep + a * coverValue + through * colourValue) >> 8); };

    pixel.setARGB (0xff, channel (pixel.getRed(), cover.getRed(), colour.getRed()),
                   channel (pixel.getGreen(), cover.getGreen(), colour.getGreen()),
                   channel (pixel.getBlue(), cover.getBlue(), colour.getBlue()));
}

void FrameCanvas::put (int x, int y, juce::PixelARGB colour, int level) noexcept
{
    // A level of 255 or more takes the unscaled path; lower levels scale the colour's alpha.
    if (level >= 255)
        putScaled (x, y, colour);
    else
        putPartial (x, y, colour, level);
}

void FrameCanvas::putPartial (int x, int y, juce::PixelARGB colour, int level) noexcept
{
    // A level of zero or below writes nothing.
    if (level <= 0)
        return;

    auto& pixel = *reinterpret_cast<juce::PixelRGB*> (data.getPixelPointer (x, y));
    if (covering.has_value())
    {
        const auto cover = *reinterpret_cast<const juce::PixelARGB*> (covering->getPixelPointer (x, y));
        // An all-zero covering pixel is fully transparent, so the colour is blended directly into
        // the frame.
        if (cover.getNativeARGB() != 0)
        {
            colour.multiplyAlpha (level - 1); // the same scaling as blending with an extra alpha
            putUnder (pixel, cover, colour);
            return;
        }
    }

    pixel.blend (colour, (juce::uint32) level);
}

void FrameCanvas::putScaled (int x, int y, juce::PixelARGB colour) noexcept
{
    auto& pixel = *reinterpret_cast<juce::PixelRGB*> (data.getPixelPointer (x, y));
    if (covering.has_value())
    {
        const auto cover = *reinterpret_cast<const juce::PixelARGB*> (covering->getPixelPointer (x, y));
        if (cover.getNativeARGB() != 0)
        {
            putUnder (pixel, cover, colour);
            return;
        }
    }

    // An opaque colour overwrites the pixel and skips the blend.
    if (colour.getAlpha() >= 0xff)
        pixel.set (colour);
    else
        pixel.blend (colour);
}

bool FrameCanvas::isMarked (int x, int y) const noexcept
{
    // Bounds are checked before the mask is asked, because edge pixels of fillRect can lie outside
    // the frame.
    return x >= 0 && y >= 0 && x < data.width && y < data.height && mask.isMarkedAt (x, y);
}

juce::Rectangle<int> FrameCanvas::clipToFrame (juce::Rectangle<float> devicePixels) const noexcept
{
    // The area is widened by one pixel on each side to take in the antialiased fringe; for
    // example, x from 2.3 to 5.6 gives columns 1 up to 7, exclusive.
    const auto area = juce::Rectangle<int>::leftTopRightBottom (
        (int) std::floor (devicePixels.getX()) - 1, (int) std::floor (devicePixels.getY()) - 1,
        (int) std::ceil (devicePixels.getRight()) + 1, (int) std::ceil (devicePixels.getBottom()) + 1);
    return area.getIntersection ({0, 0, data.width, data.height});
}

void FrameCanvas::copyFrom (const juce::Image& rgbImage)
{
    const juce::Image::BitmapData source (rgbImage, juce::Image::BitmapData::readOnly);
    jassert (source.width == data.width && source.height == data.height && source.pixelStride == data.pixelStride);

    // Only the mask's spans are copied, one memcpy per span, so unmarked pixels keep their
    // contents; both images must match in size and pixel stride.
    for (int y = 0; y < data.height; ++y)
        for (const auto& span : mask.getSpans (y))
            std::memcpy (data.getPixelPointer (span.start, y), source.getPixelPointer (span.start, y),
                         (size_t) ((span.end - span.start) * data.pixelStride));
}

void FrameCanvas::composite (const juce::Image& argbImage, const std::vector<std::vector<TileMask::Span>>& visibleRuns)
{
    const juce::Image::BitmapData source (argbImage, juce::Image::BitmapData::readOnly);
    jassert (source.width == data.width && source.height == data.height);

    // Rows past the end of visibleRuns are left untouched; each run is further cut to the mask's
    // spans.
    const auto rows = juce::jmin (data.height, (int) visibleRuns.size());
    for (int y = 0; y < rows; ++y)
    {
        for (const auto& run : visibleRuns[(size_t) y])
        {
            mask.forEachSpan (y, run.start, run.end,
                              [&] (int start, int end)
                              {
                                  auto* src =
                                      reinterpret_cast<const juce::PixelARGB*> (source.getPixelPointer (start, y));
                                  auto* dest = reinterpret_cast<juce::PixelRGB*> (data.getPixelPointer (start, y));
                                  for (auto x = start; x < end; ++x, ++src, ++dest)
                                      if (src->getNativeARGB() != 0)
                                          dest->blend (*src);
                              });
        }
    }
}

void FrameCanvas::fillRect (juce::Rectangle<float> area, juce::Colour colour)
{
    // The rectangle is split into a fully covered interior and fractional edge rows, columns and
    // corners, each written with its own level.
    const auto device = toDevice (area);
    if (device.isEmpty())
        return;

    // The same pieces and edge levels as the renderer's float rectangles.
    const juce::RenderingHelpers::FloatRectangleRasterisingInfo f (device);
    const auto argb = colour.getPixelARGB();

    const auto pixel = [&] (int x, int y, int level)
    {
        if (isMarked (x, y))
            putPartial (x, y, argb, level);
    };
    // The colour is scaled once per run, then written through the mask's spans, with x clamped to
    // the frame's width.
    const auto run = [&] (int x, int y, int width, int height, int level)
    {
        auto scaled = argb;
        scaled.multiplyAlpha (level);
        for (auto row = y; row < y + height; ++row)
            mask.forEachSpan (row, juce::jmax (x, 0), juce::jmin (x + width, data.width),
                              [&] (int start, int end)
                              {
                                  for (auto i = start; i < end; ++i)
                                      putScaled (i, row, scaled);
                              });
    };

    // A single column: partial top and bottom pixels, with a full run between them.
    if (f.isOnePixelWide())
    {
        if (f.topAlpha != 0)
            pixel (f.left, f.totalTop, f.topAlpha);
        run (f.left, f.top, 1, f.bottom - f.top, 255);
        if (f.bottomAlpha != 0)
            pixel (f.left, f.bottom, f.bottomAlpha);
        return;
    }

    // A partly covered row: its corners take both edges' levels.
    const auto centreWidth = f.right - f.left;
    const auto edgeRow = [&] (int y, int level, int leftCorner, int rightCorner)
    {
        if (level == 0)
            return;
        if (f.leftAlpha != 0)
            pixel (f.totalLeft, y, leftCorner);
        run (f.left, y, centreWidth, 1, level);
        if (f.rightAlpha != 0)
            pixel (f.right, y, rightCorner);
    };

    // Top edge row, skipped when its level is 0.
    edgeRow (f.totalTop, f.topAlpha, f.getTopLeftCornerAlpha(), f.getTopRightCornerAlpha());

    // The number of fully covered rows between the edge rows.
    const auto middle = f.bottom - f.top;
    if (middle == 1)
    {
        // A single full row blends its side pixels as pixels, not as runs.
        if (f.leftAlpha != 0)
            pixel (f.totalLeft, f.top, f.leftAlpha);
        run (f.left, f.top, centreWidth, 1, 255);
        if (f.rightAlpha != 0)
            pixel (f.right, f.top, f.rightAlpha);
    }
    else if (middle > 1)
    {
        // Partly covered side columns are drawn as one-pixel-wide runs at the side's level.
        if (f.leftAlpha != 0)
            run (f.totalLeft, f.top, 1, middle, f.leftAlpha);
        run (f.left, f.top, centreWidth, middle, 255);
        if (f.rightAlpha != 0)
            run (f.right, f.top, 1, middle, f.rightAlpha);
    }

    // Bottom edge row, drawn in the same way as the top one.
    edgeRow (f.bottom, f.bottomAlpha, f.getBottomLeftCornerAlpha(), f.getBottomRightCornerAlpha());
}

void FrameCanvas::fillEllipse (juce::Rectangle<float> area, juce::Colour colour)
{
    // Coverage comes from an approximate signed distance, f over the length of its gradient, where
    // f = nx² + ny² - 1 and the gradient in device pixels is 2(nx/rx, ny/ry).
    const auto device = toDevice (area);
    const auto rx = device.getWidth() / 2.0f, ry = device.getHeight() / 2.0f;
    if (rx <= 0.0f || ry <= 0.0f)
        return;

    const auto centre = device.getCentre();
    const auto argb = colour.getPixelARGB();
    const auto pixels = clipToFrame (device);

    for (auto y = pixels.getY(); y < pixels.getBottom(); ++y)
    {
        const auto ny = ((float) y + 0.5f - centre.y) / ry;
        for (auto x = pixels.getX(); x < pixels.getRight(); ++x)
        {
            if (!mask.isMarkedAt (x, y))
                continue;

            // Distance to the outline, from the implicit form and its slope.
            const auto nx = ((float) x + 0.5f - centre.x) / rx;
            // For a circle of radius 10, a pixel centre 10.5 right of centre gives nx = 1.05, f =
            // 0.1025 and a gradient of 0.21, so the distance is about 0.488 and the level 3.
            const auto f = nx * nx + ny * ny - 1.0f;
            const auto gx = nx / rx, gy = ny / ry;
            const auto gradient = 2.0f * std::sqrt (gx * gx + gy * gy);
            // The gradient is zero only at the exact centre, which is then treated as deep inside.
            put (x, y, argb, levelFromDistance (gradient > 0.0f ? f / gradient : -juce::jmax (rx, ry)));
        }
    }
}

void FrameCanvas::fillRoundedRectangle (juce::Rectangle<float> area, float cornerSize, juce::Colour colour)
{
    const auto device = toDevice (area);
    const auto halfWidth = device.getWidth() / 2.0f, halfHeight = device.getHeight() / 2.0f;
    if (halfWidth <= 0.0f || halfHeight <= 0.0f)
        return;

    const auto corner = cornerSize * scale;
    // The corner radii are clamped to the half sizes; a 10 x 10 box with corner 20 uses rx = ry =
    // 5 and draws a circle.
    const auto rx = juce::jmin (corner, halfWidth), ry = juce::jmin (corner, halfHeight);
    const auto centre = device.getCentre();
    const auto argb = colour.getPixelARGB();
    const auto pixels = clipToFrame (device);

    for (auto y = pixels.getY(); y < pixels.getBottom(); ++y)
    {
        const auto dy = std::abs ((float) y + 0.5f - centre.y);
        for (auto x = pixels.getX(); x < pixels.getRight(); ++x)
        {
            if (!mask.isMarkedAt (x, y))
                continue;

            // Folding into one quadrant with abs lets one corner's formula serve all four corners.
            const auto dx = std::abs ((float) x + 0.5f - centre.x);
            const auto ex = dx - (halfWidth - rx), ey = dy - (halfHeight - ry);
            // Along the straight sides, the distance to the box is the larger overshoot past
            // either half size.
            auto distance = juce::jmax (dx - halfWidth, dy - halfHeight);
            // In a corner region, the ellipse distance of fillEllipse is used, taken from the
            // corner's centre; a corner size of 0 never enters this branch.
            if (ex > 0.0f && ey > 0.0f && rx > 0.0f && ry > 0.0f)
            {
                const auto nx = ex / rx, ny = ey / ry;
                const auto gx = nx / rx, gy = ny / ry;
                distance = (nx * nx + ny * ny - 1.0f) / (2.0f * std::sqrt (gx * gx + gy * gy));
            }
            put (x, y, argb, levelFromDistance (distance));
        }
    }
}

// Columns are scanned from left to right, and segments are taken in order along x, from the first
// point's x to the last point's end. The scan therefore relies on the points running in increasing
// x.
void FrameCanvas::strokeGraph (const std::vector<juce::Point<float>>& points, const Stroke* strokes, int numStrokes,
                               bool roundEnds, bool allMarked)
{
    constexpr int maxStrokes = 2;
    const auto n = (int) points.size();
    // At most two strokes are used, and any beyond them are ignored.
    numStrokes = juce::jmin (numStrokes, maxStrokes);
    if (n < 2 || numStrokes <= 0)
        return;

    // Strokes of one colour laid over each other blend as one: the share of
    // the colour that survives both, tabled by distance from the line.
    const auto colour = strokes[0].colour.withAlpha ((juce::uint8) 0xff).getPixelARGB();
    float halfWidths[maxStrokes]{}, alphas[maxStrokes]{};
    auto reach = 0.0f;
    for (int s = 0; s < numStrokes; ++s)
    {
        // The strokes must share one colour apart from alpha; only their widths and alphas differ.
        jassert (strokes[s].colour.withAlpha ((juce::uint8) 0xff) == strokes[0].colour.withAlpha ((juce::uint8) 0xff));
        halfWidths[s] = 0.5f * strokes[s].thickness * scale;
        alphas[s] = strokes[s].colour.getFloatAlpha();
        reach = juce::jmax (reach, halfWidths[s] + 0.5f); // nothing is covered farther away
    }

    // With full coverage, alphas 0.5 and 0.3 keep 0.5 × 0.7 = 0.35 of the background, which gives
    // level 166.
    const auto levelOf = [&] (const float* coverage)
    {
        auto kept = 1.0f;
        for (int s = 0; s < numStrokes; ++s)
            kept *= 1.0f - coverage[s] * alphas[s];
        return juce::jmin (255, (int) ((1.0f - kept) * 255.0f + 0.5f));
    };

    auto& levels = scratch.levels;
    // With thickness 2 at scale 1, the reach is 1.5 and the table has 50 entries. Each entry is
    // sampled at the middle of its 1/32 px bin.
    levels.resize ((size_t) (reach * (float) distanceSteps) + 2);
    for (size_t i = 0; i < levels.size(); ++i)
    {
        const auto distance = ((float) i + 0.5f) / (float) distanceSteps;
        float coverage[maxStrokes]{};
        for (int s = 0; s < numStrokes; ++s)
            coverage[s] = clamp (halfWidths[s] - distance + 0.5f);
        levels[i] = (juce::uint8) levelOf (coverage);
    }
    // The last entry is forced to 0, and lookups clamp to it, so any distance at or past reach
    // gives no coverage.
    levels.back() = 0;
    const auto lastLevel = (int) levels.size() - 1;
    const auto levelAt = [&] (float distance)
    { return (int) levels[(size_t) juce::jmin (lastLevel, (int) (distance * (float) distanceSteps))]; };

    // The colour as blending with each edge level scales it.
    auto& byLevel = scratch.colourByLevel;
    byLevel[0] = {};
    for (int level = 1; level < 255; ++level)
    {
        byLevel[(size_t) level] = colour;
        byLevel[(size_t) level].multiplyAlpha (level - 1);
    }
    byLevel[255] = colour;

    auto& segments = scratch.segments;
    segments.clear();
    // Segments are built in device pixels. Flat ends are flagged only when roundEnds is false, and
    // only at the path's first start and last end.
    for (int i = 0; i + 1 < n; ++i)
        segments.emplace_back (toDevice (points[(size_t) i]), toDevice (points[(size_t) i + 1]), !roundEnds && i == 0,
                               !roundEnds && i == n - 2);

    const auto numSegments = (int) segments.size();
    const auto x0 = juce::jmax (0, (int) std::floor (segments.front().a.x - reach));
    const auto x1 = juce::jmin (data.width, (int) std::ceil (segments.back().end().x + reach));
    auto first = 0;

    for (auto x = x0; x < x1; ++x)
    {
        const auto centreX = (float) x + 0.5f;

        // Segments whose stroke can reach this column's centre.
        while (first < numSegments - 1 && segments[(size_t) first].end().x + reach < centreX)
            ++first;
        auto last = first;
        while (last + 1 < numSegments && segments[(size_t) last + 1].a.x - reach <= centreX)
            ++last;

        // Away from the joins and ends a single segment decides, and its
        // distance falls off evenly down the column.
        const auto& only = segments[(size_t) first];
        // The fast path needs exactly one segment in reach, with the column more than reach away
        // from both of its ends.
        if (first == last && centreX - only.a.x > reach && only.end().x - centreX > reach)
        {
            const auto lineY = only.a.y + only.slope * (centreX - only.a.x);
            // half is the vertical half-height of the band within reach of the line, so only those
            // rows are visited.
            const auto half = reach * only.secant;
            const auto top = juce::jmax (0, (int) std::floor (lineY - half - 0.5f));
            const auto bottom = juce::jmin (data.height, (int) std::ceil (lineY + half + 0.5f));

            auto* pixel = data.getPixelPointer (x, top);
            const auto* cover = covering.has_value() ? covering->getPixelPointer (x, top) : nullptr;
            // With no covering, the stride is 0, so cover stays null as the rows advance.
            const auto coverStride = covering.has_value() ? covering->lineStride : 0;
            // The row's vertical offset from the line, scaled by the segment's cosine, is looked
            // up as the distance, and it steps by cosine per row.
            auto offsetDown = ((float) top + 0.5f - lineY) * only.cosine;
            for (auto y = top; y < bottom;
                 ++y, pixel += data.lineStride, cover += coverStride, offsetDown += only.cosine)
            {
                if (!allMarked && !mask.isMarkedAt (x, y))
                    continue;

                const auto level = levelAt (std::abs (offsetDown));
                if (level > 0)
                    blendInto (*reinterpret_cast<juce::PixelRGB*> (pixel),
                               reinterpret_cast<const juce::PixelARGB*> (cover), byLevel[(size_t) level]);
            }
            continue;
        }

        // Near a flat end the stroke is cut square: the general coverage.
        const auto nearFlatEnd =
            (segments[(size_t) first].flatStart && centreX < segments[(size_t) first].a.x + reach) ||
            (segments[(size_t) last].flatEnd && centreX > segments[(size_t) last].end().x - reach);

        // Near the joins: per segment, the line's height in this column and
        // where along the segment each row's nearest point falls; beyond
        // either end, the distance to that end.
        struct Candidate
        {
            float lineY, cosine, alongStart, alongStep;
            juce::Point<float> start, end;
        };
        // At most four segments take part at a join; any further segments in reach are left out of
        // this path.
        constexpr int maxCandidates = 4;
        Candidate candidates[maxCandidates];
        auto numCandidates = 0;
        // Starts as an empty range, which include widens to every row any candidate can reach.
        auto top = std::numeric_limits<float>::max(), bottom = std::numeric_limits<float>::lowest();
        const auto include = [&] (float y0, float y1)
        {
            top = juce::jmin (top, y0);
            bottom = juce::jmax (bottom, y1);
        };

        for (auto i = first; i <= last && numCandidates < maxCandidates; ++i)
        {
            const auto& segment = segments[(size_t) i];
            const auto end = segment.end();
            auto& c = candidates[numCandidates++];
            c.start = segment.a;
            c.end = end;
            c.lineY = segment.a.y + segment.slope * (centreX - segment.a.x);
            c.cosine = segment.cosine;
            // This projects the centre of row 0 onto the segment as a fraction of its length, and
            // each row adds alongStep. A value from 0 to 1 means the row's nearest point lies
            // within the segment.
            c.alongStart = ((centreX - segment.a.x) * segment.d.x + (0.5f - segment.a.y) * segment.d.y) *
                           segment.inverseLengthSquared;
            c.alongStep = segment.d.y * segment.inverseLengthSquared;

            const auto half = reach * segment.secant;
            include (c.lineY - half, c.lineY + half);
            // Each end within reach of the column adds the rows of a circle of radius reach around
            // that end, for the round caps.
            for (const auto& point : {segment.a, end})
                if (const auto dx = centreX - point.x; std::abs (dx) <= reach)
                {
                    const auto dy = std::sqrt (reach * reach - dx * dx);
                    include (point.y - dy, point.y + dy);
                }
        }

        const auto y0 = juce::jmax (0, (int) std::floor (top - 0.5f));
        const auto y1 = juce::jmin (data.height, (int) std::ceil (bottom + 0.5f));
        if (y0 >= y1)
            continue;

        auto* pixel = data.getPixelPointer (x, y0);
        const auto* cover = covering.has_value() ? covering->getPixelPointer (x, y0) : nullptr;
        const auto coverStride = covering.has_value() ? covering->lineStride : 0;
        for (auto y = y0; y < y1; ++y, pixel += data.lineStride, cover += coverStride)
        {
            if (!allMarked && !mask.isMarkedAt (x, y))
                continue;

            const auto centreY = (float) y + 0.5f;
            int level = 0;
            // Near a flat end, the segments' exact coverage is summed instead of read from the
            // table, so the end is cut square.
            if (nearFlatEnd)
            {
                float coverage[maxStrokes]{};
                for (auto i = first; i <= last; ++i)
                    segments[(size_t) i].accumulate ({centreX, centreY}, halfWidths, coverage, numStrokes);
                level = levelOf (coverage);
            }
            else
            {
                // Starting at reach means a row with no closer segment maps to the table's zero
                // last entry.
                auto nearest = reach;
                for (int i = 0; i < numCandidates; ++i)
                {
                    const auto& c = candidates[i];
                    const auto along = c.alongStart + (float) y * c.alongStep;
                    if (along >= 0.0f && along <= 1.0f)
                    {
                        // Inside the segment's range, this is the perpendicular distance; outside
                        // it, the distance to the nearer end, which rounds the joins.
                        nearest = juce::jmin (nearest, std::abs (centreY - c.lineY) * c.cosine);
                    }
                    else
                    {
                        const auto& point = along < 0.0f ? c.start : c.end;
                        const auto dx = centreX - point.x, dy = centreY - point.y;
                        const auto squared = dx * dx + dy * dy;
                        // Squares are compared so the square root is taken only for a closer end.
                        if (squared < nearest * nearest)
                            nearest = std::sqrt (squared);
                    }
                }
                level = levelAt (nearest);
            }

            if (level > 0)
                blendInto (*reinterpret_cast<juce::PixelRGB*> (pixel), reinterpret_cast<const juce::PixelARGB*> (cover),
                           byLevel[(size_t) level]);
        }
    }
}

// Draws up to 16 points, or 15 segments, and drops any more. Both ends of the path are flat.
void FrameCanvas::strokeShortPath (const juce::Point<float>* points, int numPoints, float thickness,
                                   juce::Colour colour)
{
    constexpr int maxPoints = 16;
    numPoints = juce::jmin (numPoints, maxPoints);
    if (numPoints < 2)
        return;

    const auto halfWidth = 0.5f * thickness * scale;
    const auto argb = colour.getPixelARGB();

    std::optional<Segment> segments[maxPoints - 1];
    // The bounding box starts at the first point and grows with each segment's end.
    auto topLeft = toDevice (points[0]), bottomRight = topLeft;
    for (int i = 0; i + 1 < numPoints; ++i)
    {
        const auto a = toDevice (points[i]), b = toDevice (points[i + 1]);
        segments[i].emplace (a, b, i == 0, i == numPoints - 2);
        topLeft = {juce::jmin (topLeft.x, b.x), juce::jmin (topLeft.y, b.y)};
        bottomRight = {juce::jmax (bottomRight.x, b.x), juce::jmax (bottomRight.y, b.y)};
    }

    // Every marked pixel in the box, widened by halfWidth + 1, is tested against every segment,
    // with the coverage summed.
    const auto pixels = clipToFrame (juce::Rectangle<float> (topLeft, bottomRight).expanded (halfWidth + 1.0f));
    for (auto y = pixels.getY(); y < pixels.getBottom(); ++y)
    {
        for (auto x = pixels.getX(); x < pixels.getRight(); ++x)
        {
            if (!mask.isMarkedAt (x, y))
                continue;

            float coverage = 0.0f;
            const juce::Point<float> centre ((float) x + 0.5f, (float) y + 0.5f);
            for (int i = 0; i + 1 < numPoints; ++i)
                segments[i]->accumulate (centre, &halfWidth, &coverage, 1);
            put (x, y, argb, levelFromCoverage (coverage));
        }
    }
}

void FrameCanvas::fillRadialGradientDisc (juce::Point<float> centre, float radius, juce::ColourGradient& gradient,
                                          bool allMarked)
{
    // The points of the caller's gradient are overwritten in device pixels.
    const auto deviceCentre = toDevice (centre);
    const auto deviceRadius = radius * scale;
    if (deviceRadius <= 0.0f)
        return;

    // As the renderer does for a gradient under a plain translation: both
    // points in device pixels, shifted half a pixel so that pixels are
    // sampled at their centres, and a table of three entries per pixel of
    // radius.
    gradient.point1 = deviceCentre - juce::Point<float> (0.5f, 0.5f);
    gradient.point2 = toDevice (juce::Point<float> (centre.x + radius, centre.y)) - juce::Point<float> (0.5f, 0.5f);
    // For a device radius of 40 with two colours, the count is min(256, 120) = 120 entries. The
    // count is never below 1 and never more than 256 per colour interval.
    const auto numEntries = juce::jlimit (1, juce::jmax (1, (gradient.getNumColours() - 1) << 8),
                                          3 * (int) gradient.point1.getDistanceFrom (gradient.point2));
    // The table only grows, so it is reused across calls.
    if ((int) scratch.lookupTable.size() < numEntries)
        scratch.lookupTable.resize ((size_t) numEntries);
    gradient.createLookupTable (scratch.lookupTable.data(), numEntries);

    const auto* table = scratch.lookupTable.data();
    const auto lastEntry = numEntries - 1;
    const auto gradientRadius = gradient.point1.getDistanceFrom (gradient.point2);
    // Maps a distance to an entry; with radius 40 and 120 entries, that is 119 / 40 = 2.975
    // entries per pixel.
    const auto invScale = (float) lastEntry / gradientRadius;

    // Row by row across the disc's width there, so that no pixel outside it
    // is visited; the gradient is sampled at the pixel centre's distance.
    const auto reach = deviceRadius + 0.5f;
    const auto y0 = juce::jmax (0, (int) std::floor (deviceCentre.y - reach));
    const auto y1 = juce::jmin (data.height, (int) std::ceil (deviceCentre.y + reach));
    for (auto y = y0; y < y1; ++y)
    {
        const auto cy = (float) y + 0.5f - deviceCentre.y;
        // Rows whose centre lies outside the disc's reach are skipped.
        const auto across = reach * reach - cy * cy;
        if (across <= 0.0f)
            continue;

        const auto halfSpan = std::sqrt (across);
        const auto spanStart = juce::jmax (0, (int) std::floor (deviceCentre.x - halfSpan));
        const auto spanEnd = juce::jmin (data.width, (int) std::ceil (deviceCentre.x + halfSpan));
        const auto drawSpan = [&] (int start, int end)
        {
            auto* pixel = reinterpret_cast<juce::PixelRGB*> (data.getPixelPointer (start, y));
            const auto* cover = covering.has_value()
                                    ? reinterpret_cast<const juce::PixelARGB*> (covering->getPixelPointer (start, y))
                                    : nullptr;
            for (auto x = start; x < end; ++x, ++pixel, cover += cover != nullptr ? 1 : 0)
            {
                const auto cx = (float) x + 0.5f - deviceCentre.x;
                const auto distance = std::sqrt (cx * cx + cy * cy);
                // Edge coverage comes from the pixel centre's distance to the circle, as for
                // fillEllipse.
                const auto level = levelFromDistance (distance - deviceRadius);
                if (level == 0)
                    continue;

                auto colour =
                    table[distance >= gradientRadius ? lastEntry
                                                     : juce::jmin (lastEntry, (int) (distance * invScale + 0.5f))];
                // Partial levels use the same level - 1 alpha scaling as putPartial.
                if (level < 255)
                    colour.multiplyAlpha (level - 1);
                blendInto (*pixel, cover, colour);
            }
        };

        // allMarked skips the mask and draws the disc's whole span on the row.
        if (allMarked)
            drawSpan (spanStart, spanEnd);
        else
            mask.forEachSpan (y, spanStart, spanEnd, drawSpan);
    }
}
