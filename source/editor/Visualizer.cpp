#include "Visualizer.h"

#include "Palette.h"

#include <cmath>
#include <utility>

namespace
{
const juce::uint32 strandColours[] = {0xffa98a6f, 0xff2b8a7e, 0xff9686d6, 0xff63c7b8};
const juce::uint32 capColours[] = {0xff2b8a7e, 0xff7e6bc2, 0xffe8956c};
const juce::uint32 waveColours[] = {0xff63c7b8, 0xffa99be0, 0xfff2b59b};

struct GroundCluster
{
    float position;
    float count;
};

const GroundCluster groundClusters[] = {{0.12f, 3.0f}, {0.55f, 2.0f}, {0.86f, 3.0f}};

constexpr float plotX = 12.0f;
constexpr float plotY = 16.0f;
constexpr int numSpores = 34;
constexpr int numSporesUnderEnvelope = 15;

float frac (float v) noexcept { return v - std::floor (v); }

juce::Colour rgbAt (juce::uint32 rgb, float alpha) noexcept { return juce::Colour (rgb).withAlpha (alpha); }

float load (const std::atomic<float>& value) noexcept { return value.load (std::memory_order_relaxed); }
} // namespace

Visualizer::Visualizer() { setInterceptsMouseClicks (false, false); }

void Visualizer::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> plot (plotX, plotY, juce::jmax (w - 24.0f, 0.0f), juce::jmax (h - 32.0f, 0.0f));
    const auto pw = plot.getWidth();
    const auto ph = plot.getHeight();
    const auto halfHeight = ph / 2.0f;
    const auto centreY = halfHeight + plotY;

    // Read once: the audio thread may change the pointer's target fields at
    // any time, but not the pointer itself.
    const auto* record = displayState;
    auto activity = 0.0f;
    if (record != nullptr)
    {
        const auto raw = load (record->activity);
        activity = raw > 0.0f ? juce::jmin (raw, 1.0f) : 0.0f;
    }

    juce::ColourGradient background (juce::Colour (0xffffffff), 0.0f, 0.0f, juce::Colour (0xfff8f2e6), 0.0f, h, false);
    background.addColour (0.72, juce::Colour (0xfffcfaf5));
    g.setGradientFill (background);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 7.0f);

    if (isFrozen)
    {
        g.setColour (Palette::accent.withAlpha ((juce::uint8) 0x0d));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 7.0f);
    }

    drawGround (g, {0.0f, 0.0f, w, h});

    if (record != nullptr)
    {
        const auto start = load (record->regionStart);
        const auto length = load (record->regionLength);
        if (start >= 0.0f && length > 0.0f)
        {
            g.setColour (Palette::accent.withAlpha ((juce::uint8) 0x0d));
            const auto end = start + length;
            if (end <= 1.0f)
            {
                g.fillRect (start * pw + plotX, plotY, length * pw, ph);
            }
            else
            {
                // A region running past the buffer's end continues at its start.
                g.fillRect (start * pw + plotX, plotY, (1.0f - start) * pw, ph);
                g.fillRect (plotX, plotY, (end - 1.0f) * pw, ph);
            }
        }

        const auto slices = record->numSlices.load (std::memory_order_relaxed);
        if (slices > 1)
        {
            const auto n = (float) slices;
            const auto current = record->currentSlice.load (std::memory_order_relaxed);
            if (current >= 0)
            {
                g.setColour (Palette::accent.withAlpha ((juce::uint8) 0x21));
                g.fillRect ((float) current * (pw / n) + plotX, plotY, pw / n, ph);
            }

            g.setColour (Palette::border.withAlpha ((juce::uint8) 0xcc));
            if (ph > 0.0f)
                for (int i = 1; i < slices; ++i)
                    g.drawVerticalLine ((int) ((float) i * pw / n + plotX), plotY, plotY + ph);
        }
    }

    drawWaves (g, plot, centreY, halfHeight, activity);

    for (int i = 0; i < numSporesUnderEnvelope; ++i)
        drawSpore (g, plot, centreY, halfHeight, activity, i, 0.9f, 0.7f);

    if (record != nullptr)
    {
        drawPeakEnvelope (g, plot, centreY, halfHeight);

        for (int i = numSporesUnderEnvelope; i < numSpores; ++i)
            drawSpore (g, plot, centreY, halfHeight, activity, i, 1.25f, 1.0f);

        const auto writePosition = load (record->writePosition);
        if (writePosition >= 0.0f && !isFrozen)
        {
            g.setColour (Palette::textFaint.withAlpha ((juce::uint8) 0xb3));
            g.fillRect (pw * writePosition + plotX - 0.5f, plotY, 1.0f, ph);
        }

        drawMarkers (g, plot);

        if (activity > 0.01f)
        {
            g.setColour (rgbAt (0xe9c46a, activity * 0.55f));
            g.fillRoundedRectangle (plotX, h - 5.0f, pw * activity, 3.0f, 1.5f);
        }
    }
    else
    {
        for (int i = numSporesUnderEnvelope; i < numSpores; ++i)
            drawSpore (g, plot, centreY, halfHeight, activity, i, 1.25f, 1.0f);

        if (offText.isNotEmpty())
        {
            g.setColour (Palette::textFaint);
            g.setFont (juce::Font (juce::FontOptions().withHeight (13.0f)));
            g.drawText (offText, juce::Rectangle<float> (0.0f, 0.0f, w, h), juce::Justification::centred, true);
        }
    }

    const auto textArea =
        juce::Rectangle<int> (12, 6, juce::jmax (getWidth() - 24, 0), juce::jmax (getHeight() - 12, 0)).toFloat();

    if (descriptionText.isNotEmpty())
    {
        g.setColour (Palette::textMuted.withAlpha ((juce::uint8) 0xf2));
        g.setFont (juce::Font (juce::FontOptions().withHeight (11.0f)));
        g.drawText (descriptionText, textArea, juce::Justification::topLeft, true);
    }

    if (isFrozen)
    {
        g.setColour (Palette::accent.withAlpha ((juce::uint8) 0xd9));
        g.setFont (juce::Font (juce::FontOptions().withHeight (10.0f).withStyle ("Bold")));
        g.drawText ("FROZEN", textArea, juce::Justification::topRight, true);
    }

    g.setColour (isFrozen ? Palette::accentLight : juce::Colour (0xffe5dfd2));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 7.0f, 1.0f);
}

void Visualizer::drawGround (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    const auto x0 = bounds.getX();
    const auto w = bounds.getWidth();
    const auto bottom = bounds.getBottom();
    const auto groundY = bottom - 24.0f;
    const auto t = animationTime;

    juce::Path soil;
    soil.startNewSubPath (x0, bottom);
    for (float gx = 0.0f; gx <= w; gx += 20.0f)
        soil.lineTo (x0 + gx, groundY + 3.5f * std::sin (0.02f * gx + 1.3f));
    soil.lineTo (x0 + w, bottom);
    soil.closeSubPath();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x1a8a6e53), x0, groundY - 6.0f, juce::Colour (0x336b4f3a),
                                             x0, bottom, false));
    g.fillPath (soil);

    for (int s = 0; s < 4; ++s)
    {
        const auto fs = (float) s;
        // A path holding only its start point still counts as empty, so the
        // first point is told apart by position, not by asking the path.
        juce::Path strand;
        auto first = true;
        for (float tx = 0.0f; tx <= w; tx += 12.0f)
        {
            const juce::Point<float> point (x0 + tx,
                                            groundY + 7.0f + 4.0f * fs +
                                                3.0f * std::sin ((0.1f * fs + 0.3f) * t + 0.025f * tx + 2.0f * fs));
            if (std::exchange (first, false))
                strand.startNewSubPath (point);
            else
                strand.lineTo (point);
        }
        g.setColour (juce::Colour (strandColours[s]).withAlpha ((juce::uint8) 0x47));
        g.strokePath (strand, juce::PathStrokeType (1.1f));
    }

    for (int n = 0; n < 3; ++n)
    {
        const auto& cluster = groundClusters[n];
        const auto count = (int) cluster.count;
        for (int i = 0; i < count; ++i)
        {
            const auto x = w * cluster.position + x0 + ((float) i - (cluster.count - 1.0f) / 2.0f) * 13.0f;
            const auto stemHeight = (float) ((17 * n + 37 * i) % 8 + 9);
            const auto base = groundY + 3.5f * std::sin (0.02f * (x - x0) + 1.3f);
            const auto sway = 0.8f * std::sin (0.8f * t + x);

            juce::Path stem;
            stem.startNewSubPath (x, base);
            stem.quadraticTo (x + sway, base - stemHeight / 2.0f, x + sway, base - stemHeight);
            g.setColour (juce::Colour (0x8c786450));
            g.strokePath (stem, juce::PathStrokeType (1.6f));

            const auto capHalfWidth = i % 2 == 0 ? 5.5f : 7.0f;
            g.setColour (juce::Colour (capColours[(n + i) % 3]));
            g.fillEllipse (x + sway - capHalfWidth, base - stemHeight - 3.6f, 2.0f * capHalfWidth, 7.2f);

            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x8c));
            g.fillEllipse (x + sway - 2.4f, base - stemHeight - 1.9f, 1.8f, 1.8f);
        }
    }
}

void Visualizer::drawWaves (juce::Graphics& g, juce::Rectangle<float> plot, float centreY, float halfHeight,
                            float activity)
{
    const auto amplitude = (0.45f * activity + 0.1f) * halfHeight;
    const auto t = animationTime;

    for (int k = 0; k < 3; ++k)
    {
        const auto fk = (float) k;
        const auto f1 = 0.17f * fk + 0.35f;
        const auto f2 = 0.004f * fk + 0.011f;
        const auto f3 = 0.006f * fk + 0.027f;
        const auto base = centreY + (fk - 1.0f) * halfHeight * 0.3f;
        const auto p1 = 2.1f * fk;
        const auto p2 = 4.7f * fk;

        if (plot.getWidth() < 0.0f)
            continue;

        juce::Path wave;
        auto first = true;
        for (float m = 0.0f; m <= plot.getWidth(); m += 10.0f)
        {
            const juce::Point<float> point (plot.getX() + m,
                                            base + amplitude * (0.3f * std::sin (f3 * m - 0.6f * f1 * t + p2) +
                                                                0.7f * std::sin (f1 * t + f2 * m + p1)));
            if (std::exchange (first, false))
                wave.startNewSubPath (point);
            else
                wave.lineTo (point);
        }

        const auto stroke = [&] (juce::uint8 alpha, float thickness)
        {
            g.setColour (juce::Colour (waveColours[k]).withAlpha (alpha));
            g.strokePath (
                wave, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        };
        stroke (0x17, 4.0f);
        stroke (0x4c, 1.4f);
    }
}

void Visualizer::drawSpore (juce::Graphics& g, juce::Rectangle<float> plot, float centreY, float halfHeight,
                            float activity, int index, float sizeFactor, float alphaFactor)
{
    const auto fi = (float) index;
    const auto e = 0.7f * fi + 1.0f;
    const auto tm = 1.1f * animationTime;
    const auto a = 0.618034f * e;

    const auto xp = a + (0.013f * frac (a) + 0.008f) * tm;
    const auto x = plot.getX() + frac (xp) * plot.getWidth();
    const auto y =
        centreY + halfHeight * std::sin ((0.05f * e + 0.4f) * tm + 2.4f * e) * (0.45f * frac (0.382f * e) + 0.25f);

    const auto hue = std::fmod (215.0f * frac (0.618034f * fi) + 168.0f, 360.0f) / 360.0f;
    const auto radius = (1.3f * frac (0.236f * e) + 1.2f) * (2.8f * frac (0.49f * fi) + 2.2f) * sizeFactor;
    const auto alpha = (0.14f + 0.5f * activity * (0.6f * frac (0.318f * fi) + 0.4f)) * alphaFactor;

    juce::ColourGradient glow (juce::Colour::fromHSL (hue, 0.65f, 0.48f, juce::jmin (alpha, 0.8f)), x, y,
                               juce::Colour::fromHSL (hue, 0.65f, 0.58f, 0.0f), x + radius, y, true);
    glow.addColour (0.5, juce::Colour::fromHSL (hue, 0.65f, 0.58f, juce::jmin (0.4f * alpha, 0.34f)));
    g.setGradientFill (glow);
    g.fillEllipse (x - radius, y - radius, 2.0f * radius, 2.0f * radius);
}

void Visualizer::drawPeakEnvelope (juce::Graphics& g, juce::Rectangle<float> plot, float centreY, float halfHeight)
{
    constexpr int numBins = VisualizerState::numBins;
    float shaped[numBins];
    auto loudest = 0.0f;

    for (int j = 0; j < numBins; ++j)
    {
        const auto v = std::pow (juce::jlimit (0.0f, 1.0f, load (displayState->peakBins[j])), 0.55f);
        shaped[j] = v;
        loudest = juce::jmax (loudest, v);
    }

    // Silence (or a plot without width) draws no envelope at all.
    if (loudest < 0.004f || plot.getWidth() <= 0.0f)
        return;

    const auto binWidth = plot.getWidth() / (float) numBins;
    const auto centreX = [&] (int j) { return (float) j * binWidth + plot.getX() + binWidth / 2.0f; };
    const auto extent = [&] (int j) { return juce::jmax (shaped[j] * halfHeight, 0.8f); };

    const auto makeEnvelopePath = [&] (float offset)
    {
        const auto upper = [&] (int j) { return offset + centreY - extent (j); };

        juce::Path path;
        path.startNewSubPath (centreX (0), upper (0));
        for (int j = 1; j < numBins; ++j)
            path.quadraticTo (centreX (j - 1), upper (j - 1), (centreX (j - 1) + centreX (j)) / 2.0f,
                              (upper (j - 1) + upper (j)) / 2.0f);
        path.lineTo (centreX (numBins - 1), upper (numBins - 1));
        for (int j = numBins - 1; j >= 0; --j)
            path.lineTo (centreX (j), offset + centreY + extent (j));
        path.closeSubPath();
        return path;
    };

    const auto makeEnvelopeGradient = [&] (float alpha)
    {
        juce::ColourGradient gradient (rgbAt (0x4ebdac, alpha), plot.getX(), centreY, rgbAt (0xeea080, alpha),
                                       plot.getRight(), centreY, false);
        gradient.addColour (0.5, rgbAt (0x9686d6, alpha));
        return gradient;
    };

    g.setGradientFill (makeEnvelopeGradient (0.14f));
    g.fillPath (makeEnvelopePath (3.0f));

    const auto body = makeEnvelopePath (0.0f);
    g.setGradientFill (makeEnvelopeGradient (0.4f));
    g.fillPath (body);

    juce::ColourGradient outline (Palette::accent.withAlpha ((juce::uint8) 0x8c), plot.getX(), centreY,
                                  Palette::orange.withAlpha ((juce::uint8) 0x8c), plot.getRight(), centreY, false);
    outline.addColour (0.5, juce::Colour (0x8c7a68c4));
    g.setGradientFill (outline);
    g.strokePath (body, juce::PathStrokeType (1.1f));
}

void Visualizer::drawMarkers (juce::Graphics& g, juce::Rectangle<float> plot)
{
    for (int i = 0; i < VisualizerState::numMarkers; ++i)
    {
        const auto marker = load (displayState->markers[i]);
        if (!(marker >= 0.0f))
            continue;

        const auto first = i == 0;
        const auto x = juce::jmin (marker, 1.0f) * plot.getWidth() + plot.getX();

        g.setColour (rgbAt (0x786450, (first ? 0.95f : 0.6f) * 0.8f));
        g.fillRect (x - 1.0f, plot.getY() + 7.0f, 2.0f, juce::jmax (plot.getHeight() - 7.0f, 0.0f));

        const auto capHalfWidth = first ? 5.0f : 4.0f;
        const auto capHalfHeight = first ? 3.4f : 2.8f;
        const auto capColour = juce::Colour (capColours[i % 3]);
        g.setColour (first ? capColour : capColour.withAlpha ((juce::uint8) 0xab));
        g.fillEllipse (x - capHalfWidth, plot.getY() + 3.0f - capHalfHeight, 2.0f * capHalfWidth, 2.0f * capHalfHeight);

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
        g.fillEllipse (x - 2.3f, plot.getY() + 1.1f, 1.8f, 1.8f);
    }
}
