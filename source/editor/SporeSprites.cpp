/*
 * Caches one disc image per spore and per half-pixel phase of its centre, and tells the caller
 * where to lay it and how faded. Rounding the centre to halves picks one of four slots; a slot is
 * redrawn only when its radius or hue changed. The -1 defaults of a fresh slot make its first use
 * draw. The image is 2 * margin + 1 pixels square, so the disc fits with a pixel to spare.
 */
#include "SporeSprites.h"

#include <cmath>

SporeSprites::Placement SporeSprites::place (int index, const VisualizerScene::Spore& spore, juce::Point<float> centre,
                                             float radius)
{
    // The centre to the nearest half pixel: a whole pixel and a phase of 0
    // or a half in each direction.
    const auto halves = (centre * 2.0f).roundToInt();
    // Example: centre (10.3, 7.8) gives halves (21, 16), so whole (10, 8) and phases (1, 0): the
    // disc is laid as if centred at (10.5, 8).
    const juce::Point<int> whole (halves.x >> 1, halves.y >> 1);
    const auto phaseX = halves.x & 1, phaseY = halves.y & 1;
    const auto margin = (int) std::ceil (radius) + 1;

    auto& sprite = sprites[(size_t) index][(size_t) (phaseX + 2 * phaseY)];
    if (!juce::exactlyEqual (sprite.radius, radius) || !juce::exactlyEqual (sprite.hue, spore.hue))
    {
        sprite.radius = radius;
        sprite.hue = spore.hue;
        const auto size = 2 * margin + 1;
        sprite.image = juce::Image (juce::Image::ARGB, size, size, true);

        const juce::Point<float> middle ((float) margin + 0.5f * (float) phaseX,
                                         (float) margin + 0.5f * (float) phaseY);
        gradient = juce::ColourGradient (juce::Colour::fromHSL (spore.hue, 0.65f, 0.48f, fullStrength), middle,
                                         juce::Colour::fromHSL (spore.hue, 0.65f, 0.58f, 0.0f),
                                         middle.translated (radius, 0.0f), true);
        gradient.addColour (0.5, juce::Colour::fromHSL (spore.hue, 0.65f, 0.58f, 0.4f * fullStrength));
        disc.clear();
        disc.addEllipse (middle.x - radius, middle.y - radius, 2.0f * radius, 2.0f * radius);

        juce::Graphics g (sprite.image);
        g.setGradientFill (gradient);
        g.fillPath (disc);
    }

    // With margin 4, the image's middle (4.5, 4) lands at (6, 4) + (4.5, 4) = (10.5, 8). An alpha
    // of 0.4 lays it at 0.4 / 0.8 = 0.5 opacity.
    return {sprite.image, whole - juce::Point<int> (margin, margin), spore.alpha / fullStrength};
}
