/*
 * Draws two status lamps over a pair of peak bars and repaints only what changed between timer
 * ticks. getGeometry splits the current size into the lamp strip, the grey panel and the two bar
 * rectangles, and both paint and repaintChanges take their layout from it. barTopOf and
 * holdMarkYOf turn a linear level into a y position through scalePosition, and drawing and change
 * tracking both use them, so a repainted region matches where a bar or mark is drawn.
 * repaintChanges compares the fields with the values it kept in shown on its previous call.
 */
#include "LevelMeter.h"

#include "Palette.h"

#include <cmath>
#include <utility>

namespace
{
constexpr float meterFloorDb = -48.0f;
} // namespace

LevelMeter::LevelMeter()
{
    setInterceptsMouseClicks (false, false);
    // The meter paints the content's white behind its lamps and bars itself.
    setOpaque (true);
}

float LevelMeter::scalePosition (float linearGain) noexcept
{
    const auto db = juce::jmax (-100.0f, 20.0f * std::log10 (juce::jmax (linearGain, 0.0001f)));
    // Maps -48 dB to 0 and 0 dB to 1 and clips only at the top, after the gain is clamped to
    // 0.0001 (-80 dB) to keep log10 finite: a gain of 0.5 is about -6.02 dB and gives 41.98 / 48 ≈
    // 0.875, while a gain of 0 gives -32 / 48 ≈ -0.67.
    return juce::jmin (1.0f, (db - meterFloorDb) / -meterFloorDb);
}

LevelMeter::Geometry LevelMeter::getGeometry() const noexcept
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto lampArea = juce::jmin (h, 34.0f);
    const auto innerWidth = juce::jmax (w - 4.0f, 0.0f);
    const auto innerHeight = juce::jmax (h - lampArea - 4.0f, 0.0f);
    const auto barsWidth = juce::jmax (innerWidth - 5.0f, 0.0f);
    const auto barsHeight = juce::jmax (innerHeight - 5.0f, 0.0f);
    // For a 60 x 200 meter: lampArea 34, panel (2, 36, 56, 162), barsWidth 51, barsHeight 157, top
    // 38.5 and barWidth 24, so the left bar starts at x 4.5 and the right at 31.5, with a 3 unit
    // gap. A meter shorter than 34 is all lamps, and its bar heights clamp to zero.
    const auto top = lampArea + 4.5f;
    const auto barWidth = (barsWidth - 3.0f) / 2.0f;
    return {lampArea,  juce::jmin (lampArea, 17.0f),      {2.0f, lampArea + 2.0f, innerWidth, innerHeight},
            barsWidth, {4.5f, top, barWidth, barsHeight}, {barWidth + 7.5f, top, barWidth, barsHeight}};
}

std::optional<float> LevelMeter::barTopOf (juce::Rectangle<float> bar, float level) noexcept
{
    const auto p = scalePosition (level);
    // The negated comparison turns any position not above 0.003 (about 0.14 dB over the floor),
    // NaN included, into no bar.
    if (!(p > 0.003f))
        return std::nullopt;
    return bar.getBottom() - bar.getHeight() * p;
}

std::optional<float> LevelMeter::holdMarkYOf (juce::Rectangle<float> bar, float hold) noexcept
{
    const auto p = scalePosition (hold);
    // A hold mark needs 0.01, about 0.48 dB over the floor.
    if (!(p > 0.01f))
        return std::nullopt;
    return bar.getBottom() - p * bar.getHeight();
}

void LevelMeter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto geometry = getGeometry();
    const auto lampArea = geometry.lampArea;
    const auto oscHeight = geometry.oscHeight;

    g.fillAll (Palette::background);

    drawLamp (g, {0.0f, 0.0f, w, oscHeight}, "OSC", oscillationLamp, Palette::orange);
    drawLamp (g, {0.0f, oscHeight, w, lampArea - oscHeight}, "LIM", limiterLamp, Palette::orangeLight);

    g.setColour (Palette::panel);
    g.fillRoundedRectangle (geometry.panel, 3.0f);

    const auto barsWidth = geometry.barsWidth;
    const auto barsHeight = geometry.leftBar.getHeight();
    const auto top = geometry.leftBar.getY();

    // Ticks first, so the bars cover them.
    g.setColour (Palette::border.withAlpha ((juce::uint8) 0xe6));
    // Each tick sits where its decibel value falls on the scale: -6 dB gives 42 / 48 = 0.875, one
    // eighth of the bar height below the top. The lines span both bars and the gap.
    for (const auto db : {0.0f, -6.0f, -12.0f, -24.0f, -36.0f})
    {
        const auto p = juce::jlimit (0.0f, 1.0f, (db - meterFloorDb) / -meterFloorDb);
        g.fillRect (4.5f, (1.0f - p) * barsHeight + top, barsWidth, 1.0f);
    }

    drawBar (g, geometry.leftBar, levelLeft, holdLeft);
    drawBar (g, geometry.rightBar, levelRight, holdRight);
}

void LevelMeter::repaintChanges()
{
    const Shown now{levelLeft, levelRight, holdLeft, holdRight, oscillationLamp, limiterLamp, getWidth(), getHeight()};
    const auto before = std::exchange (shown, now);
    // The first call and any size change repaint everything, because the stored snapshot then
    // describes no drawn picture or a different geometry.
    if (!std::exchange (hasShown, true) || before.width != now.width || before.height != now.height)
    {
        repaint();
        return;
    }

    // A lit lamp's glow reaches 2.5 units beyond its dot.
    const auto geometry = getGeometry();
    const auto w = (float) getWidth();
    if (before.oscillationLamp != now.oscillationLamp)
        repaint (juce::Rectangle<float> (0.0f, 0.0f, w, geometry.oscHeight).getSmallestIntegerContainer());
    // The LIM dot sits 1 unit below its strip's top, so its glow reaches 1.5 units into the OSC
    // strip; starting the region 2 units higher covers it.
    if (before.limiterLamp != now.limiterLamp)
        repaint (
            juce::Rectangle<float> (0.0f, geometry.oscHeight - 2.0f, w, geometry.lampArea - geometry.oscHeight + 2.0f)
                .getSmallestIntegerContainer());

    repaintBarChange (geometry.leftBar, before.levelLeft, now.levelLeft, before.holdLeft, now.holdLeft);
    repaintBarChange (geometry.rightBar, before.levelRight, now.levelRight, before.holdRight, now.holdRight);
}

void LevelMeter::repaintBarChange (juce::Rectangle<float> bar, float levelBefore, float levelNow, float holdBefore,
                                   float holdNow)
{
    const auto bottom = bar.getBottom();
    // Each area is widened by 1 unit sideways and 2 vertically and rounded outwards to whole
    // pixels, covering bar edges drawn at fractional positions.
    const auto area = [&] (float y0, float y1)
    {
        return juce::Rectangle<float>::leftTopRightBottom (bar.getX(), juce::jmin (y0, y1), bar.getRight(),
                                                           juce::jmax (y0, y1))
            .expanded (1.0f, 2.0f)
            .getSmallestIntegerContainer();
    };

    // The top of a bar (its bottom when none is drawn): the bar changes
    // between the old top and the new, rounded corners included.
    const auto topBefore = barTopOf (bar, levelBefore).value_or (bottom);
    const auto topNow = barTopOf (bar, levelNow).value_or (bottom);
    if (!juce::exactlyEqual (topBefore, topNow))
        repaint (area (topBefore, topNow));

    // Both the old and the new mark are repainted, erasing one and drawing the other; a level
    // below the mark threshold yields no position and is skipped.
    if (!juce::exactlyEqual (holdBefore, holdNow))
    {
        for (const auto hold : {holdBefore, holdNow})
            if (const auto y = holdMarkYOf (bar, hold))
                repaint (area (*y - 1.0f, *y + 1.0f));
    }
}

void LevelMeter::drawLamp (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& caption, bool lit,
                           juce::Colour colour)
{
    const auto lampX = area.getX() + area.getWidth() / 2.0f - 3.5f;
    const auto lampY = area.getY() + 1.0f;

    g.setColour (lit ? colour : Palette::border);
    g.fillEllipse (lampX, lampY, 7.0f, 7.0f);

    if (lit)
    {
        g.setColour (colour.withAlpha ((juce::uint8) 0x40));
        g.fillEllipse (lampX - 2.5f, lampY - 2.5f, 12.0f, 12.0f);
    }

    g.setColour (lit ? colour : Palette::textFaint);
    g.setFont (juce::Font (juce::FontOptions().withHeight (6.5f).withStyle ("Bold")));
    g.drawText (caption,
                juce::Rectangle<float> (area.getX(), area.getY() + 8.0f, area.getWidth(),
                                        juce::jmax (area.getHeight() - 8.0f, 0.0f)),
                juce::Justification::centredTop, true);
}

void LevelMeter::drawBar (juce::Graphics& g, juce::Rectangle<float> area, float level, float hold)
{
    const auto bottom = area.getBottom();

    if (const auto top = barTopOf (area, level))
    {
        // Both bars share one vertical gradient over the bar area; it is
        // made again only when that area moves.
        if (!juce::exactlyEqual (area.getY(), barGradientArea.getY()) ||
            !juce::exactlyEqual (area.getBottom(), barGradientArea.getBottom()))
        {
            barGradient = juce::ColourGradient (Palette::accent, area.getX(), bottom, Palette::accentLight, area.getX(),
                                                area.getY(), false);
            barGradient.addColour (0.85, Palette::orangeLight);
            barGradientArea = area;
        }
        g.setGradientFill (barGradient);
        g.fillRoundedRectangle (area.getX(), *top, area.getWidth(), juce::jmax (bottom - *top, 0.0f), 1.5f);
    }

    if (const auto markY = holdMarkYOf (area, hold))
    {
        // The colour test uses the linear hold, not the scale position; above 0.95, about -0.45
        // dB, the mark turns orange.
        g.setColour (hold > 0.95f ? Palette::orangeLight : Palette::accentDark);
        g.fillRect (area.getX(), *markY - 1.0f, area.getWidth(), 2.0f);
    }
}
