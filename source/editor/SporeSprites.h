#pragma once

#include "VisualizerScene.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

// The spores' discs, each drawn once with its radial gradient into a small
// image in device pixels and then only laid into place: from tick to tick a
// spore moves and fades with the activity, but keeps its size and hue. Each
// disc is kept for centres on a whole or a half pixel in either direction; a
// centre in between is laid at the nearest, at most a quarter pixel away.
class SporeSprites
{
public:
    // The strength at which the discs are drawn; a spore of strength f is its
    // disc laid with the opacity f / fullStrength. Below it a spore's
    // gradient scales with its strength alone.
    static constexpr float fullStrength = 0.8f;

    struct Placement
    {
        const juce::Image& image;
        juce::Point<int> topLeft; // device pixels
        float opacity;
    };

    // The disc of spore `index` centred at a point in device pixels, with its
    // radius in device pixels, and where it goes.
    Placement place (int index, const VisualizerScene::Spore& spore, juce::Point<float> centre, float radius);

private:
    struct Sprite
    {
        float radius = -1.0f, hue = -1.0f;
        juce::Image image;
    };

    std::array<std::array<Sprite, 4>, VisualizerScene::numSpores> sprites;
    juce::ColourGradient gradient;
    juce::Path disc;
};
