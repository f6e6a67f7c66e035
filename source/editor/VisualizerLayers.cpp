/*
 * Draws the visualizer's layers into images in device pixels. There is an opaque backdrop, an
 * envelope drawn in column strips that can be redrawn by bin range, and a text-and-frame overlay
 * whose non-empty tiles are recorded. Mapping turns component units into device pixels by scaling
 * and then offsetting. EnvelopeEdges builds the fill and outline paths for any bin range, so that
 * a strip drawn alone matches the whole envelope within its columns. EnvelopeScratch keeps the
 * gradients and paths from one draw to the next.
 */
#include "VisualizerLayers.h"

#include "Palette.h"

#include <algorithm>
#include <cmath>

namespace VisualizerLayers
{
namespace
{
// Bins drawn beyond a range on each side, so that the pieces' own ends fall
// outside the columns they are clipped to.
constexpr int rangeOverlap = 3;
constexpr int lastBin = VisualizerScene::numBins - 1;

// Offset moves both edges down, so the shadow is the body's shape lowered by 3 units. The minimum
// extent of 0.8 leaves a thin band where a bin is silent.
struct EnvelopeEdges
{
    const VisualizerScene& scene;
    float offset;

    float x (int j) const { return scene.getBinCentreX (j); }
    float extent (int j) const { return juce::jmax (scene.shapedBins[(size_t) j] * scene.halfHeight, 0.8f); }
    float upper (int j) const { return offset + scene.centreY - extent (j); }
    float lower (int j) const { return offset + scene.centreY + extent (j); }
    juce::Point<float> top (int j) const { return {x (j), upper (j)}; }
    juce::Point<float> bottom (int j) const { return {x (j), lower (j)}; }
    // The midpoint between the tops of bins j - 1 and j; j must be at least 1.
    juce::Point<float> middle (int j) const { return (top (j - 1) + top (j)) / 2.0f; }

    // The smoothed top edge from bin a's start to bin b: its first point is
    // where the curve ending at bin a ends.
    void addTop (juce::Path& path, int a, int b, bool startPath) const
    {
        // Starting at middle (a), the point where the whole curve's segment into bin a ends, makes
        // a piece lie exactly on the whole envelope's curve.
        const auto start = a == 0 ? top (0) : middle (a);
        if (startPath)
            path.startNewSubPath (start);
        else
            path.lineTo (start);
        for (int j = a + 1; j <= b; ++j)
            path.quadraticTo (top (j - 1), middle (j));
        // The last curve ends at a midpoint, so a straight piece reaches the last bin's top.
        if (b == lastBin)
            path.lineTo (top (lastBin));
    }

    void addBottom (juce::Path& path, int from, int downTo, bool startPath) const
    {
        if (startPath)
            path.startNewSubPath (bottom (from));
        else
            path.lineTo (bottom (from));
        for (int j = from - 1; j >= downTo; --j)
            path.lineTo (bottom (j));
    }

    // The area between the edges over bins a to b, closed across its ends;
    // over all bins it is the whole envelope.
    void makeFill (juce::Path& path, int a, int b) const
    {
        path.clear();
        addTop (path, a, b, true);
        // Going back from b to a along the bottom makes a closed area once the subpath is closed
        // across both ends.
        addBottom (path, b, a, false);
        path.closeSubPath();
    }

    // The envelope's outline over bins a to b, following the whole closed
    // outline's segments and corners; pieces ending inside are left open.
    void makeOutline (juce::Path& path, int a, int b) const
    {
        // Over all bins the outline is the closed fill path, with its corners at both ends.
        if (a == 0 && b == lastBin)
            return makeFill (path, a, b);

        path.clear();
        // Only the left end is a real end: down the bottom to bin 0, then along the top, joined at
        // the left corner and open at b.
        if (a == 0)
        {
            addBottom (path, b, 0, true);
            addTop (path, 0, b, false);
        }
        else if (b == lastBin)
        {
            addTop (path, a, b, true);
            addBottom (path, b, a, false);
        }
        else
        {
            // Both ends lie inside, so the edges are two separate open subpaths; no line crosses
            // the envelope at the cut ends.
            addTop (path, a, b, true);
            addBottom (path, b, a, true);
        }
    }
};

juce::ColourGradient makeEnvelopeGradient (float alpha)
{
    // The gradient spans 0 to 1 here; spanPlot moves its points across the plot before each use.
    juce::ColourGradient gradient (Palette::rgbAt (0x4ebdac, alpha), 0.0f, 0.0f, Palette::rgbAt (0xeea080, alpha), 1.0f,
                                   0.0f, false);
    gradient.addColour (0.5, Palette::rgbAt (0x9686d6, alpha));
    return gradient;
}

// Lays a horizontal gradient across the plot at the centre line.
void spanPlot (juce::ColourGradient& gradient, const VisualizerScene& scene)
{
    gradient.point1 = {scene.plot.getX(), scene.centreY};
    gradient.point2 = {scene.plot.getRight(), scene.centreY};
}

int roundedDeviceX (const Mapping& mapping, float x) { return juce::roundToInt (x * mapping.scale + mapping.offset.x); }
} // namespace

juce::AffineTransform Mapping::getTransform() const noexcept
{
    // device = x * scale + offset, the same sum toDevice writes out.
    return juce::AffineTransform::scale (scale).translated (offset);
}

juce::Rectangle<float> Mapping::toDevice (juce::Rectangle<float> r) const noexcept
{
    return {r.getX() * scale + offset.x, r.getY() * scale + offset.y, r.getWidth() * scale, r.getHeight() * scale};
}

juce::Point<int> Mapping::getFrameSize (int width, int height) const noexcept
{
    // Example: width 100, scale 2 and offset 0.5 give ceil (200.5) = 201 pixels.
    return {(int) std::ceil ((float) width * scale + offset.x), (int) std::ceil ((float) height * scale + offset.y)};
}

bool Mapping::operator== (const Mapping& other) const noexcept
{
    return juce::exactlyEqual (scale, other.scale) && offset == other.offset;
}

bool Texts::operator== (const Texts& other) const noexcept
{
    return offText == other.offText && descriptionText == other.descriptionText;
}

void drawBackdrop (juce::Image& rgb, const VisualizerScene& scene, const Mapping& mapping)
{
    juce::Graphics g (rgb);
    // The whole image is filled first, so the corners outside the rounded panel show the content's
    // white.
    g.fillAll (Palette::background); // the content's white around the rounded panel
    g.addTransform (mapping.getTransform());

    const auto w = (float) scene.width;
    const auto h = (float) scene.height;

    juce::ColourGradient background (juce::Colour (0xffffffff), 0.0f, 0.0f, juce::Colour (0xfff8f2e6), 0.0f, h, false);
    background.addColour (0.72, juce::Colour (0xfffcfaf5));
    g.setGradientFill (background);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 7.0f);

    if (scene.frozen)
    {
        g.setColour (Palette::accent.withAlpha ((juce::uint8) 0x0d));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 7.0f);
    }

    const auto bottom = h;
    const auto groundY = scene.groundY;
    juce::Path soil;
    soil.startNewSubPath (0.0f, bottom);
    // The soil line is sampled every 20 units; when w is not a multiple of 20 the last stretch is
    // straight, down to the bottom corner.
    for (float gx = 0.0f; gx <= w; gx += 20.0f)
        soil.lineTo (gx, groundY + 3.5f * std::sin (0.02f * gx + 1.3f));
    soil.lineTo (w, bottom);
    soil.closeSubPath();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x1a8a6e53), 0.0f, groundY - 6.0f, juce::Colour (0x336b4f3a),
                                             0.0f, bottom, false));
    g.fillPath (soil);
}

EnvelopeScratch::EnvelopeScratch()
    : shadowFill (makeEnvelopeGradient (0.14f))
    , bodyFill (makeEnvelopeGradient (0.4f))
    , outlineStroke (Palette::accent.withAlpha ((juce::uint8) 0x8c), 0.0f, 0.0f,
                     Palette::orange.withAlpha ((juce::uint8) 0x8c), 1.0f, 0.0f, false)
{
    outlineStroke.addColour (0.5, juce::Colour (0x8c7a68c4));
}

juce::Rectangle<float> getEnvelopeBounds (const VisualizerScene& scene)
{
    // The same 0.8 minimum that EnvelopeEdges::extent keeps, so the bounds never fall short of the
    // band.
    auto extent = 0.8f;
    for (const auto v : scene.shapedBins)
        extent = juce::jmax (extent, v * scene.halfHeight);

    // The outline's miters may run out to three times its thickness; the
    // shadow lies 3 units lower.
    constexpr float outlineReach = 3.3f, shadowOffset = 3.0f;
    return juce::Rectangle<float>::leftTopRightBottom (0.0f, scene.centreY - extent - outlineReach, (float) scene.width,
                                                       scene.centreY + extent + shadowOffset + outlineReach);
}

void drawEnvelopeBins (juce::Image& argb, const VisualizerScene& scene, const Mapping& mapping, juce::Range<int> bins,
                       EnvelopeScratch& scratch)
{
    bins = bins.getIntersectionWith ({0, VisualizerScene::numBins});
    const auto binWidth = scene.plot.getWidth() / (float) VisualizerScene::numBins;
    // Adjacent ranges round their shared bin edge the same way, so strips meet without gap or
    // overlap. The first and last strips reach the image's edges.
    const auto left =
        bins.getStart() == 0 ? 0 : roundedDeviceX (mapping, scene.plot.getX() + (float) bins.getStart() * binWidth);
    const auto right = bins.getEnd() == VisualizerScene::numBins
                           ? argb.getWidth()
                           : roundedDeviceX (mapping, scene.plot.getX() + (float) bins.getEnd() * binWidth);
    const auto columns =
        juce::Rectangle<int>::leftTopRightBottom (left, 0, right, argb.getHeight()).getIntersection (argb.getBounds());
    // The strip is cleared even when nothing is drawn, so a hidden envelope leaves it transparent.
    argb.clear (columns);

    if (!scene.envelopeShown || columns.isEmpty())
        return;

    // Bins narrower than a few pixels leave no room for the pieces' ends:
    // then the whole envelope is drawn within the columns.
    const auto wholeEnvelope = binWidth * mapping.scale < 3.0f;
    // For bins 10 to 19, bins 7 to 22 are drawn; the piece's ends then fall outside the columns
    // and are clipped away.
    const auto a = wholeEnvelope ? 0 : juce::jmax (0, bins.getStart() - rangeOverlap);
    const auto b = wholeEnvelope ? lastBin : juce::jmin (lastBin, bins.getEnd() - 1 + rangeOverlap);

    // Only the rows the envelope reaches, so that the renderer's tables span
    // no more.
    juce::Graphics g (argb);
    g.reduceClipRegion (columns.getIntersection (
        mapping.toDevice (getEnvelopeBounds (scene)).getSmallestIntegerContainer().expanded (1)));
    g.addTransform (mapping.getTransform());

    // The plot may move between draws, so the gradients are laid across it each time.
    for (auto* gradient : {&scratch.shadowFill, &scratch.bodyFill, &scratch.outlineStroke})
        spanPlot (*gradient, scene);

    EnvelopeEdges{scene, 3.0f}.makeFill (scratch.shadow, a, b);
    g.setGradientFill (scratch.shadowFill);
    g.fillPath (scratch.shadow);

    const EnvelopeEdges body{scene, 0.0f};
    body.makeFill (scratch.body, a, b);
    g.setGradientFill (scratch.bodyFill);
    g.fillPath (scratch.body);

    body.makeOutline (scratch.outline, a, b);
    g.setGradientFill (scratch.outlineStroke);
    // A 1.1 stroke, whose miters reach at most 3.3, the outlineReach that getEnvelopeBounds
    // allows.
    g.strokePath (scratch.outline, juce::PathStrokeType (1.1f));
}

void drawOverlay (juce::Image& argb, const VisualizerScene& scene, const Texts& texts, const Mapping& mapping,
                  TileMask& holding)
{
    // The whole overlay starts transparent, so the tile scan below sees only this draw.
    argb.clear (argb.getBounds());
    {
        juce::Graphics g (argb);
        g.addTransform (mapping.getTransform());

        const auto w = (float) scene.width;
        const auto h = (float) scene.height;

        if (!scene.hasRecord && texts.offText.isNotEmpty())
        {
            g.setColour (Palette::textFaint);
            g.setFont (juce::Font (juce::FontOptions().withHeight (13.0f)));
            g.drawText (texts.offText, juce::Rectangle<float> (0.0f, 0.0f, w, h), juce::Justification::centred, true);
        }

        // The text is inset 12 units at the sides and 6 at the top and bottom, clamped to zero for
        // a small panel.
        const auto textArea =
            juce::Rectangle<int> (12, 6, juce::jmax (scene.width - 24, 0), juce::jmax (scene.height - 12, 0)).toFloat();

        if (texts.descriptionText.isNotEmpty())
        {
            g.setColour (Palette::textMuted.withAlpha ((juce::uint8) 0xf2));
            g.setFont (juce::Font (juce::FontOptions().withHeight (11.0f)));
            g.drawText (texts.descriptionText, textArea, juce::Justification::topLeft, true);
        }

        if (scene.frozen)
        {
            g.setColour (Palette::accent.withAlpha ((juce::uint8) 0xd9));
            g.setFont (juce::Font (juce::FontOptions().withHeight (10.0f).withStyle ("Bold")));
            g.drawText ("FROZEN", textArea, juce::Justification::topRight, true);
        }

        g.setColour (scene.frozen ? Palette::accentLight : juce::Colour (0xffe5dfd2));
        // A half-unit inset keeps the one-unit frame stroke inside the image.
        g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 7.0f, 1.0f);
    }

    // The tiles that hold anything, so that laying the overlay over the frame
    // skips its empty middle.
    holding.clear();
    constexpr int tileSize = TileMask::tileSize;
    // The rows are read as PixelARGB, so argb must be an ARGB image.
    const juce::Image::BitmapData pixels (argb, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pixels.height; ++y)
    {
        const auto* line = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));
        // Each row is scanned in tile-wide chunks; a chunk with any non-zero pixel marks a
        // one-pixel-high rectangle, and so its tile. For example, a pixel at (37, 5) marks tile
        // column 2, row 0.
        for (int x = 0; x < pixels.width; x += tileSize)
        {
            const auto end = juce::jmin (x + tileSize, pixels.width);
            if (std::any_of (line + x, line + end, [] (const juce::PixelARGB& p) { return p.getNativeARGB() != 0; }))
                holding.mark (juce::Rectangle<int> (x, y, end - x, 1));
        }
    }
}
} // namespace VisualizerLayers
