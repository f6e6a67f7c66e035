/*
 * Draws the visualiser and the level meter onto a juce::Graphics by rebuilding every path,
 * gradient and text run on each call. paintVisualizer paints its layers in a fixed back-to-front
 * order: card, ground, region and slice shading, waves, back spores, peak envelope, front spores,
 * write head, markers, activity bar, text and border. The detail helpers each draw one of those
 * layers, and all of them read the VisualizerState atomics with relaxed loads. paintLevelMeter
 * draws two lamps above a panel that holds dB grid lines and two bars. paintScaled runs either
 * painter into an ARGB image under a scale-and-offset transform, so results can be compared at
 * fractional device scales.
 */
#pragma once

#include "editor/LevelMeter.h"
#include "editor/Palette.h"
#include "editor/Visualizer.h"
#include "engine/VisualizerState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>

// The visualiser and the level meter drawn the plain way, every step straight
// onto the graphics context with nothing kept between paints. The tests hold
// the editor's cached drawing against it, and the benchmarks measure against
// it.
namespace reference_painter
{
// Switches that let a caller leave out the wave layer or the ground strands. Both default to on,
// so a default-constructed value draws every layer.
struct VisualizerOptions
{
    bool waves = true;
    bool groundStrands = true;
};

namespace detail
{
// Fractional part taken toward negative infinity, so the result always lies in [0, 1) even for
// negative input: frac (-0.25) = -0.25 - (-1) = 0.75.
inline float frac (float v) { return v - std::floor (v); }
// A relaxed load orders nothing between fields, so one paint may combine values written at
// different moments.
inline float load (const std::atomic<float>& value) { return value.load (std::memory_order_relaxed); }
// Colour (uint32) reads the value as ARGB, so a bare RGB value starts with alpha 0, and withAlpha
// then sets the alpha that is actually used.
inline juce::Colour rgbAt (juce::uint32 rgb, float alpha) { return juce::Colour (rgb).withAlpha (alpha); }

// Calls pointAt once per index, in order. The first point starts the subpath and the rest extend
// it. A count of 0 gives an empty path, and a count of 1 gives a single point that strokes to
// nothing.
inline juce::Path polyline (int count, const std::function<juce::Point<float> (int)>& pointAt)
{
    juce::Path path;
    for (int i = 0; i < count; ++i)
    {
        if (i == 0)
            path.startNewSubPath (pointAt (i));
        else
            path.lineTo (pointAt (i));
    }
    return path;
}

// Paints a soil band whose top undulates 24 px above bottom. Over it go four moving strands when
// strands is set, then three clusters of stems with caps. Only t changes from frame to frame: the
// strands ripple with it and the stems sway with it.
inline void drawGround (juce::Graphics& g, float x0, float w, float bottom, float t, bool strands)
{
    const auto gy = bottom - 24.0f;

    juce::Path soil;
    soil.startNewSubPath (x0, bottom);
    for (float gx = 0.0f; gx <= w; gx += 20.0f)
        soil.lineTo (x0 + gx, gy + 3.5f * std::sin (0.02f * gx + 1.3f));
    soil.lineTo (x0 + w, bottom);
    soil.closeSubPath();
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0x1a8a6e53), x0, gy - 6.0f, juce::Colour (0x336b4f3a), x0, bottom, false));
    g.fillPath (soil);

    const juce::uint32 strandColours[] = {0xffa98a6f, 0xff2b8a7e, 0xff9686d6, 0xff63c7b8};
    // Strands are drawn only when requested and only for a non-negative width, which keeps count
    // below from being computed from a negative span.
    for (int s = 0; strands && s < 4 && w >= 0.0f; ++s)
    {
        const auto fs = (float) s;
        // One vertex every 12 px from the left edge up to w: w = 100 gives floor (8.33) + 1 = 9
        // points, at 0, 12, …, 96.
        const auto count = (int) std::floor (w / 12.0f) + 1;
        const auto strand =
            polyline (count,
                      [&] (int i)
                      {
                          // Each strand sits 4 px lower than the previous one and moves at its own
                          // speed and phase (both depend on fs), so the four strands never move in
                          // step.
                          const auto tx = 12.0f * (float) i;
                          return juce::Point<float> (
                              x0 + tx, gy + 7.0f + 4.0f * fs +
                                           3.0f * std::sin ((0.1f * fs + 0.3f) * t + 0.025f * tx + 2.0f * fs));
                      });
        g.setColour (juce::Colour (strandColours[s]).withAlpha ((juce::uint8) 0x47));
        g.strokePath (strand, juce::PathStrokeType (1.1f));
    }

    const juce::uint32 capColours[] = {0xff2b8a7e, 0xff7e6bc2, 0xffe8956c};
    const float positions[] = {0.12f, 0.55f, 0.86f};
    const float counts[] = {3.0f, 2.0f, 3.0f};
    for (int n = 0; n < 3; ++n)
    {
        for (int i = 0; i < (int) counts[n]; ++i)
        {
            // Cluster n is centred at positions[n] of the width, with its members 13 px apart and
            // placed symmetrically. Three stems sit at offsets -13, 0 and +13; two stems sit at
            // -6.5 and +6.5.
            const auto x = w * positions[n] + x0 + ((float) i - (counts[n] - 1.0f) / 2.0f) * 13.0f;
            // A stem height from 9 to 16 px, fixed for each (n, i) pair. Example: n = 1, i = 0
            // gives 17 % 8 + 9 = 10.
            const auto sh = (float) ((17 * n + 37 * i) % 8 + 9);
            // The same sine that shapes the top of the soil, evaluated at this x, so every stem
            // starts on the surface line.
            const auto base = gy + 3.5f * std::sin (0.02f * (x - x0) + 1.3f);
            // The phase includes x, so neighbouring stems sway out of step.
            const auto sway = 0.8f * std::sin (0.8f * t + x);

            juce::Path stem;
            stem.startNewSubPath (x, base);
            // The control point sits at mid-height and is shifted by sway, so the stem bends and
            // its tip moves sideways by the full sway.
            stem.quadraticTo (x + sway, base - sh / 2.0f, x + sway, base - sh);
            g.setColour (juce::Colour (0x8c786450));
            g.strokePath (stem, juce::PathStrokeType (1.6f));

            // Caps alternate between half-widths of 5.5 and 7 px within a cluster, and the colour
            // index (n + i) % 3 rotates through the three cap colours.
            const auto cw = i % 2 == 0 ? 5.5f : 7.0f;
            g.setColour (juce::Colour (capColours[(n + i) % 3]));
            g.fillEllipse (x + sway - cw, base - sh - 3.6f, 2.0f * cw, 7.2f);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x8c));
            g.fillEllipse (x + sway - 2.4f, base - sh - 1.9f, 1.8f, 1.8f);
        }
    }
}

// Three waves sit around cy, offset by -0.3 hh, 0 and +0.3 hh. Their shared amplitude follows
// activity.
inline void drawWaves (juce::Graphics& g, juce::Rectangle<float> p, float cy, float hh, float act, float t)
{
    const juce::uint32 waveColours[] = {0xff63c7b8, 0xffa99be0, 0xfff2b59b};
    // Example: act = 0 gives a = 0.1 hh, and act = 1 gives a = 0.55 hh. Since the two sines are
    // weighted 0.3 and 0.7, the offset never exceeds a.
    const auto a = (0.45f * act + 0.1f) * hh;
    for (int k = 0; k < 3; ++k)
    {
        const auto fk = (float) k;
        const auto f1 = 0.17f * fk + 0.35f, f2 = 0.004f * fk + 0.011f, f3 = 0.006f * fk + 0.027f;
        const auto base = cy + (fk - 1.0f) * hh * 0.3f;
        // One vertex every 10 px across the plot, starting at its left edge.
        const auto count = (int) std::floor (p.getWidth() / 10.0f) + 1;
        const auto wave =
            polyline (count,
                      [&] (int i)
                      {
                          const auto m = 10.0f * (float) i;
                          return juce::Point<float> (p.getX() + m,
                                                     base + a * (0.3f * std::sin (f3 * m - 0.6f * f1 * t + 4.7f * fk) +
                                                                 0.7f * std::sin (f1 * t + f2 * m + 2.1f * fk)));
                      });
        // Each wave is stroked twice: a wide, faint 4 px pass, then a stronger 1.4 px line on top,
        // which draws a soft halo around a crisp line.
        for (const auto& [alpha, thickness] : {std::pair<juce::uint8, float> (0x17, 4.0f), {0x4c, 1.4f}})
        {
            g.setColour (juce::Colour (waveColours[k]).withAlpha (alpha));
            g.strokePath (
                wave, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }
}

// Draws one glowing disc. Its position, hue, size and brightness depend only on index i, time t,
// activity and the scale factors, so a given index always gives the same spore path. z scales the
// radius and q scales the opacity.
inline void drawSpore (juce::Graphics& g, juce::Rectangle<float> p, float cy, float hh, float act, float t, int i,
                       float z, float q)
{
    const auto fi = (float) i;
    const auto e = 0.7f * fi + 1.0f;
    const auto tm = 1.1f * t;
    const auto a = 0.618034f * e;
    // x drifts right at a speed of its own and wraps back to the left edge through frac, so it
    // always stays inside the plot width.
    const auto x = p.getX() + frac (a + (0.013f * frac (a) + 0.008f) * tm) * p.getWidth();
    // y swings around cy by at most 0.7 hh, since the last factor lies in [0.25, 0.7).
    const auto y = cy + hh * std::sin ((0.05f * e + 0.4f) * tm + 2.4f * e) * (0.45f * frac (0.382f * e) + 0.25f);
    // fmod keeps the angle below 360, so the hue passed to fromHSL lies in [0, 1).
    const auto hue = std::fmod (215.0f * frac (0.618034f * fi) + 168.0f, 360.0f) / 360.0f;
    const auto r = (1.3f * frac (0.236f * e) + 1.2f) * (2.8f * frac (0.49f * fi) + 2.2f) * z;
    // Opacity rises with activity. At act = 0 it is 0.14 q, whatever the index.
    const auto f = (0.14f + 0.5f * act * (0.6f * frac (0.318f * fi) + 0.4f)) * q;

    // A radial gradient from the centre to radius r. Alpha is capped at 0.8 at the centre and at
    // 0.34 halfway out, and it reaches 0 at the rim, which gives a soft edge.
    juce::ColourGradient glow (juce::Colour::fromHSL (hue, 0.65f, 0.48f, juce::jmin (f, 0.8f)), x, y,
                               juce::Colour::fromHSL (hue, 0.65f, 0.58f, 0.0f), x + r, y, true);
    glow.addColour (0.5, juce::Colour::fromHSL (hue, 0.65f, 0.58f, juce::jmin (0.4f * f, 0.34f)));
    g.setGradientFill (glow);
    g.fillEllipse (x - r, y - r, 2.0f * r, 2.0f * r);
}

// Draws a band mirrored about cy from the peak bins: a shadow copy, a gradient body and a gradient
// outline. Nothing is drawn when every shaped bin is below 0.004 or the plot has no width.
inline void drawPeakEnvelope (juce::Graphics& g, const VisualizerState& record, juce::Rectangle<float> p, float cy,
                              float hh)
{
    float v[VisualizerState::numBins];
    auto loudest = 0.0f;
    for (int j = 0; j < VisualizerState::numBins; ++j)
    {
        // Each bin is clamped to [0, 1] and raised to the power 0.55, which lifts quiet values:
        // 0.1 becomes about 0.28.
        v[j] = std::pow (juce::jlimit (0.0f, 1.0f, load (record.peakBins[j])), 0.55f);
        loudest = juce::jmax (loudest, v[j]);
    }
    if (loudest < 0.004f || p.getWidth() <= 0.0f)
        return;

    // The bins share the width evenly, and xc gives each bin's centre.
    const auto bw = p.getWidth() / (float) VisualizerState::numBins;
    const auto xc = [&] (int j) { return (float) j * bw + p.getX() + bw / 2.0f; };
    const auto makePath = [&] (float d)
    {
        // The jmax keeps each half at least 0.8 px, so silent bins still draw a 1.6 px band. d
        // shifts the whole shape down for the shadow.
        const auto upper = [&] (int j) { return d + cy - juce::jmax (v[j] * hh, 0.8f); };
        const auto lower = [&] (int j) { return d + cy + juce::jmax (v[j] * hh, 0.8f); };
        juce::Path path;
        path.startNewSubPath (xc (0), upper (0));
        for (int j = 1; j < VisualizerState::numBins; ++j)
            path.quadraticTo (xc (j - 1), upper (j - 1), (xc (j - 1) + xc (j)) / 2.0f,
                              (upper (j - 1) + upper (j)) / 2.0f);
        path.lineTo (xc (VisualizerState::numBins - 1), upper (VisualizerState::numBins - 1));
        // The lower edge returns from the last bin to the first in straight segments, and
        // closeSubPath joins it to the start.
        for (int j = VisualizerState::numBins - 1; j >= 0; --j)
            path.lineTo (xc (j), lower (j));
        path.closeSubPath();
        return path;
    };
    const auto makeGradient = [&] (float f)
    {
        juce::ColourGradient gradient (rgbAt (0x4ebdac, f), p.getX(), cy, rgbAt (0xeea080, f), p.getRight(), cy, false);
        gradient.addColour (0.5, rgbAt (0x9686d6, f));
        return gradient;
    };

    // A copy 3 px lower at alpha 0.14 is drawn first, so it shows as a shadow beneath the
    // 0.4-alpha body.
    g.setGradientFill (makeGradient (0.14f));
    g.fillPath (makePath (3.0f));
    const auto body = makePath (0.0f);
    g.setGradientFill (makeGradient (0.4f));
    g.fillPath (body);

    juce::ColourGradient outline (juce::Colour (0x8c2b8a7e), p.getX(), cy, juce::Colour (0x8ce07856), p.getRight(), cy,
                                  false);
    outline.addColour (0.5, juce::Colour (0x8c7a68c4));
    g.setGradientFill (outline);
    // Only the body is outlined, not the shadow, and the outline covers both the upper and the
    // lower edge.
    g.strokePath (body, juce::PathStrokeType (1.1f));
}

// Each marker value of 0 or more draws a vertical line plus a cap at the top. Negative values are
// skipped, and so is NaN, because !(NaN >= 0) is true.
inline void drawMarkers (juce::Graphics& g, const VisualizerState& record, juce::Rectangle<float> p)
{
    const juce::uint32 capColours[] = {0xff2b8a7e, 0xff7e6bc2, 0xffe8956c};
    for (int i = 0; i < VisualizerState::numMarkers; ++i)
    {
        const auto marker = load (record.markers[i]);
        if (!(marker >= 0.0f))
            continue;

        const auto first = i == 0;
        // Values above 1 are pinned to the right edge of the plot.
        const auto x = juce::jmin (marker, 1.0f) * p.getWidth() + p.getX();
        // The first marker draws more strongly than the others: a higher line alpha, a larger cap
        // and a fully opaque cap colour.
        g.setColour (rgbAt (0x786450, (first ? 0.95f : 0.6f) * 0.8f));
        g.fillRect (x - 1.0f, p.getY() + 7.0f, 2.0f, p.getHeight() - 7.0f);

        const auto hw = first ? 5.0f : 4.0f;
        const auto hh = first ? 3.4f : 2.8f;
        const auto cap = juce::Colour (capColours[i % 3]);
        g.setColour (first ? cap : cap.withAlpha ((juce::uint8) 0xab));
        g.fillEllipse (x - hw, p.getY() + 3.0f - hh, 2.0f * hw, 2.0f * hh);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
        g.fillEllipse (x - 2.3f, p.getY() + 1.1f, 1.8f, 1.8f);
    }
}
} // namespace detail

// Draws the visualiser of the given size from its fields and record, over
// the white content behind it.
inline void paintVisualizer (juce::Graphics& g, int width, int height, const Visualizer& fields,
                             VisualizerOptions options = {})
{
    using namespace detail;
    // p is the plot area, inset 12 px at the sides and 16 px at the top and bottom, with its size
    // clamped at zero so that small components give an empty plot rather than a negative one.
    const auto W = (float) width, H = (float) height;
    const juce::Rectangle<float> p (12.0f, 16.0f, juce::jmax (W - 24.0f, 0.0f), juce::jmax (H - 32.0f, 0.0f));
    const auto hh = p.getHeight() / 2.0f;
    // cy is the plot's vertical middle, because the plot starts at y = 16.
    const auto cy = hh + 16.0f;
    const auto t = fields.animationTime;
    const auto* record = fields.displayState;
    // With no record attached, activity counts as 0, which keeps the waves and spores at their
    // resting levels.
    const auto act = record == nullptr ? 0.0f : juce::jlimit (0.0f, 1.0f, load (record->activity));
    const auto frozen = fields.isFrozen;

    // The whole rectangle is filled with the palette background first, so the corners cut off by
    // the rounded card show that colour.
    g.setColour (Palette::background);
    g.fillRect (0, 0, width, height);

    juce::ColourGradient background (juce::Colour (0xffffffff), 0.0f, 0.0f, juce::Colour (0xfff8f2e6), 0.0f, H, false);
    background.addColour (0.72, juce::Colour (0xfffcfaf5));
    g.setGradientFill (background);
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 7.0f);
    if (frozen)
    {
        g.setColour (juce::Colour (0x0d2b8a7e));
        g.fillRoundedRectangle (0.0f, 0.0f, W, H, 7.0f);
    }

    // The ground spans the full component width, not only the plot area.
    drawGround (g, 0.0f, W, H, t, options.groundStrands);

    if (record != nullptr)
    {
        // start and length are fractions of the plot width, and the region is drawn only when
        // start >= 0 and length > 0.
        const auto start = load (record->regionStart), length = load (record->regionLength);
        if (start >= 0.0f && length > 0.0f)
        {
            g.setColour (juce::Colour (0x0d2b8a7e));
            if (start + length <= 1.0f)
            {
                g.fillRect (start * p.getWidth() + 12.0f, 16.0f, length * p.getWidth(), p.getHeight());
            }
            else
            {
                g.fillRect (start * p.getWidth() + 12.0f, 16.0f, (1.0f - start) * p.getWidth(), p.getHeight());
                g.fillRect (12.0f, 16.0f, (start + length - 1.0f) * p.getWidth(), p.getHeight());
            }
        }

        const auto slices = record->numSlices.load (std::memory_order_relaxed);
        // With one slice or none, there is neither a highlight nor any divider. A negative current
        // slice keeps the dividers but shades nothing.
        if (slices > 1)
        {
            const auto n = (float) slices;
            const auto current = record->currentSlice.load (std::memory_order_relaxed);
            if (current >= 0)
            {
                g.setColour (juce::Colour (0x212b8a7e));
                g.fillRect ((float) current * (p.getWidth() / n) + 12.0f, 16.0f, p.getWidth() / n, p.getHeight());
            }
            g.setColour (Palette::border.withAlpha ((juce::uint8) 0xcc));
            // Dividers fall at i / n of the width. The cast to int truncates x, and no dividers
            // are drawn when the plot has no height.
            for (int i = 1; i < slices && p.getHeight() > 0.0f; ++i)
                g.drawVerticalLine ((int) ((float) i * p.getWidth() / n + 12.0f), 16.0f, 16.0f + p.getHeight());
        }
    }

    if (options.waves)
        drawWaves (g, p, cy, hh, act, t);

    // Spores 0–14 are drawn smaller and fainter, behind the envelope. Both branches below then
    // draw spores 15–33 in front, so the spore layout is the same with or without a record.
    for (int i = 0; i < 15; ++i)
        drawSpore (g, p, cy, hh, act, t, i, 0.9f, 0.7f);

    if (record != nullptr)
    {
        drawPeakEnvelope (g, *record, p, cy, hh);
        for (int i = 15; i < 34; ++i)
            drawSpore (g, p, cy, hh, act, t, i, 1.25f, 1.0f);

        const auto writePosition = load (record->writePosition);
        // The write head is hidden while frozen and whenever its position is negative.
        if (writePosition >= 0.0f && !frozen)
        {
            g.setColour (juce::Colour (0xb3adb5bd));
            g.fillRect (p.getWidth() * writePosition + 12.0f - 0.5f, 16.0f, 1.0f, p.getHeight());
        }

        drawMarkers (g, *record, p);

        // A bar 5 px above the bottom whose length is activity times the plot width. It is skipped
        // at 0.01 or less.
        if (act > 0.01f)
        {
            g.setColour (rgbAt (0xe9c46a, act * 0.55f));
            g.fillRoundedRectangle (12.0f, H - 5.0f, p.getWidth() * act, 3.0f, 1.5f);
        }
    }
    else
    {
        for (int i = 15; i < 34; ++i)
            drawSpore (g, p, cy, hh, act, t, i, 1.25f, 1.0f);

        // The off text is drawn only when there is no record, centred over the whole component.
        if (fields.offText.isNotEmpty())
        {
            g.setColour (Palette::textFaint);
            g.setFont (juce::FontOptions().withHeight (13.0f));
            g.drawText (fields.offText, juce::Rectangle<float> (0.0f, 0.0f, W, H), juce::Justification::centred, true);
        }
    }

    // Text is inset 12 px at the sides and 6 px at the top and bottom, using integer sizes clamped
    // at zero before conversion to float.
    const auto textArea =
        juce::Rectangle<int> (12, 6, juce::jmax (width - 24, 0), juce::jmax (height - 12, 0)).toFloat();
    if (fields.descriptionText.isNotEmpty())
    {
        g.setColour (juce::Colour (0xf2868e96));
        g.setFont (juce::FontOptions().withHeight (11.0f));
        g.drawText (fields.descriptionText, textArea, juce::Justification::topLeft, true);
    }
    if (frozen)
    {
        g.setColour (juce::Colour (0xd92b8a7e));
        g.setFont (juce::FontOptions().withHeight (10.0f).withStyle ("Bold"));
        g.drawText ("FROZEN", textArea, juce::Justification::topRight, true);
    }

    // The border colour also shows the frozen state.
    g.setColour (frozen ? Palette::accentLight : juce::Colour (0xffe5dfd2));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (W - 1.0f, 0.0f), juce::jmax (H - 1.0f, 0.0f), 7.0f, 1.0f);
}

// Draws the level meter of the given size from its fields, over the white
// content behind it.
inline void paintLevelMeter (juce::Graphics& g, int width, int height, const LevelMeter& fields)
{
    const auto W = (float) width, H = (float) height;
    // Maps a linear level to [.., 1] over -48 to 0 dB. Example: 0.5 gives -6.02 dB, which is
    // (41.98) / 48 ≈ 0.875. Silence is floored at 0.0001, or -80 dB, which gives -0.667. Values
    // below -48 dB come out negative, and the bar code skips them.
    const auto position = [] (float v)
    {
        const auto db = juce::jmax (-100.0f, 20.0f * std::log10 (juce::jmax (v, 0.0001f)));
        return juce::jmin (1.0f, (db + 48.0f) / 48.0f);
    };
    // A 7 px dot centred at the top of r, with a 12 px translucent ring around it when lit and a
    // caption below. Unlit lamps use the border and faint-text colours.
    const auto lamp = [&] (juce::Rectangle<float> r, const juce::String& caption, bool lit, juce::Colour colour)
    {
        const auto lx = r.getX() + r.getWidth() / 2.0f - 3.5f, ly = r.getY() + 1.0f;
        g.setColour (lit ? colour : Palette::border);
        g.fillEllipse (lx, ly, 7.0f, 7.0f);
        if (lit)
        {
            g.setColour (colour.withAlpha ((juce::uint8) 0x40));
            g.fillEllipse (lx - 2.5f, ly - 2.5f, 12.0f, 12.0f);
        }
        g.setColour (lit ? colour : Palette::textFaint);
        g.setFont (juce::FontOptions().withHeight (6.5f).withStyle ("Bold"));
        g.drawText (
            caption,
            juce::Rectangle<float> (r.getX(), r.getY() + 8.0f, r.getWidth(), juce::jmax (r.getHeight() - 8.0f, 0.0f)),
            juce::Justification::centredTop, true);
    };
    // Fills from the bottom of r up to the level's position with a gradient fixed to r's full
    // height, so the colours stay put as the level moves. A 2 px hold line marks the hold position
    // and turns orange when hold is above 0.95 linear.
    const auto bar = [&] (juce::Rectangle<float> r, float level, float hold)
    {
        const auto bottom = r.getBottom();
        const auto p = position (level);
        if (p >= 0.0f && p > 0.003f)
        {
            const auto top = bottom - r.getHeight() * p;
            juce::ColourGradient gradient (Palette::accent, r.getX(), bottom, Palette::accentLight, r.getX(), r.getY(),
                                           false);
            gradient.addColour (0.85, Palette::orangeLight);
            g.setGradientFill (gradient);
            g.fillRoundedRectangle (r.getX(), top, r.getWidth(), juce::jmax (bottom - top, 0.0f), 1.5f);
        }
        const auto ph = position (hold);
        if (ph >= 0.0f && ph > 0.01f)
        {
            g.setColour (hold > 0.95f ? Palette::orangeLight : Palette::accentDark);
            g.fillRect (r.getX(), bottom - ph * r.getHeight() - 1.0f, r.getWidth(), 2.0f);
        }
    };

    g.setColour (Palette::background);
    g.fillRect (0, 0, width, height);

    // The lamps take the top of the component, up to 34 px, with the first lamp taking at most 17.
    // Example: H = 200 gives la = 34, osc = 17 and rest = 166 for the meter.
    const auto la = juce::jmin (H, 34.0f), rest = H - la, osc = juce::jmin (la, 17.0f);
    lamp ({0.0f, 0.0f, W, osc}, "OSC", fields.oscillationLamp, Palette::orange);
    lamp ({0.0f, osc, W, la - osc}, "LIM", fields.limiterLamp, Palette::orangeLight);

    g.setColour (Palette::panel);
    g.fillRoundedRectangle (2.0f, la + 2.0f, juce::jmax (W - 4.0f, 0.0f), juce::jmax (rest - 4.0f, 0.0f), 3.0f);

    // Inner meter sizes: the panel's 2 px margins, then 5 px more, each step clamped at zero.
    const auto bw = juce::jmax (juce::jmax (W - 4.0f, 0.0f) - 5.0f, 0.0f);
    const auto bh = juce::jmax (juce::jmax (rest - 4.0f, 0.0f) - 5.0f, 0.0f);
    const auto y0 = la + 4.5f;
    // Two equal bars with a 3 px gap: the first starts at 4.5, and the second at barW + 7.5.
    const auto barW = (bw - 3.0f) / 2.0f;

    g.setColour (Palette::border.withAlpha ((juce::uint8) 0xe6));
    for (const auto db : {0.0f, -6.0f, -12.0f, -24.0f, -36.0f})
        g.fillRect (4.5f, (1.0f - juce::jlimit (0.0f, 1.0f, (db + 48.0f) / 48.0f)) * bh + y0, bw, 1.0f);

    bar ({4.5f, y0, barW, bh}, fields.levelLeft, fields.holdLeft);
    bar ({barW + 7.5f, y0, barW, bh}, fields.levelRight, fields.holdRight);
}

// Paints a component's reference picture at a scale into an image of the
// component's scaled size, shifted by the part of a pixel at which the
// component starts in the window.
template <typename Painter>
juce::Image paintScaled (int width, int height, float scale, Painter&& painter, juce::Point<float> pixelOffset = {})
{
    // The image size is rounded up to cover the scaled component plus the fractional offset.
    // Example: width 100 at scale 1.5 with offset 0.3 gives ceil (150.3) = 151. The final true
    // clears the image to transparent.
    juce::Image image (juce::Image::ARGB, (int) std::ceil ((float) width * scale + pixelOffset.x),
                       (int) std::ceil ((float) height * scale + pixelOffset.y), true);
    juce::Graphics g (image);
    // The translation is applied after the scale, so pixelOffset is measured in device pixels and
    // is not scaled.
    g.addTransform (juce::AffineTransform::scale (scale).translated (pixelOffset));
    painter (g);
    return image;
}
} // namespace reference_painter
