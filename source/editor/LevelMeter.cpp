#include "LevelMeter.h"

#include "Palette.h"

#include <cmath>

namespace
{
constexpr float meterFloorDb = -48.0f;
} // namespace

LevelMeter::LevelMeter() { setInterceptsMouseClicks (false, false); }

float LevelMeter::scalePosition (float linearGain) noexcept
{
    const auto db = juce::jmax (-100.0f, 20.0f * std::log10 (juce::jmax (linearGain, 0.0001f)));
    return juce::jmin (1.0f, (db - meterFloorDb) / -meterFloorDb);
}

void LevelMeter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    const auto lampArea = juce::jmin (h, 34.0f);
    const auto rest = h - lampArea;
    const auto oscHeight = juce::jmin (lampArea, 17.0f);

    drawLamp (g, {0.0f, 0.0f, w, oscHeight}, "OSC", oscillationLamp, Palette::orange);
    drawLamp (g, {0.0f, oscHeight, w, lampArea - oscHeight}, "LIM", limiterLamp, Palette::orangeLight);

    const auto innerWidth = juce::jmax (w - 4.0f, 0.0f);
    const auto innerHeight = juce::jmax (rest - 4.0f, 0.0f);
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (2.0f, lampArea + 2.0f, innerWidth, innerHeight, 3.0f);

    const auto barsWidth = juce::jmax (innerWidth - 5.0f, 0.0f);
    const auto barsHeight = juce::jmax (innerHeight - 5.0f, 0.0f);
    const auto top = lampArea + 4.5f;
    const auto barWidth = (barsWidth - 3.0f) / 2.0f;

    // Ticks first, so the bars cover them.
    g.setColour (Palette::border.withAlpha ((juce::uint8) 0xe6));
    for (const auto db : {0.0f, -6.0f, -12.0f, -24.0f, -36.0f})
    {
        const auto p = juce::jlimit (0.0f, 1.0f, (db - meterFloorDb) / -meterFloorDb);
        g.fillRect (4.5f, (1.0f - p) * barsHeight + top, barsWidth, 1.0f);
    }

    drawBar (g, {4.5f, top, barWidth, barsHeight}, levelLeft, holdLeft);
    drawBar (g, {barWidth + 7.5f, top, barWidth, barsHeight}, levelRight, holdRight);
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

    const auto p = scalePosition (level);
    if (p >= 0.0f && p > 0.003f)
    {
        const auto top = bottom - area.getHeight() * p;
        juce::ColourGradient gradient (Palette::accent, area.getX(), bottom, Palette::accentLight, area.getX(),
                                       area.getY(), false);
        gradient.addColour (0.85, Palette::orangeLight);
        g.setGradientFill (gradient);
        g.fillRoundedRectangle (area.getX(), top, area.getWidth(), juce::jmax (bottom - top, 0.0f), 1.5f);
    }

    const auto ph = scalePosition (hold);
    if (ph >= 0.0f && ph > 0.01f)
    {
        g.setColour (hold > 0.95f ? Palette::orangeLight : Palette::accentDark);
        g.fillRect (area.getX(), bottom - ph * area.getHeight() - 1.0f, area.getWidth(), 2.0f);
    }
}
