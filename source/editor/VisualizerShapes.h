#pragma once

#include "SporeSprites.h"
#include "TilePainter.h"
#include "VisualizerScene.h"

#include <juce_graphics/juce_graphics.h>

// The visualiser's moving shapes, drawn with a Graphics context through a
// TilePainter in the order of the picture: the ground's strands and
// mushrooms, region and slice grid; the waves and the spores under the
// envelope; the spores over it, write line, markers and activity bar.
// `before` is the scene last drawn: a shape that moved since then lies in
// marked tiles as a whole, which spares cutting it to them. What lies over
// the envelope is drawn within the context's clip, through a painter without
// a mask, where nothing is cut to tiles. Keeps its paths and the spores'
// discs between frames, so that drawing makes none of its own.
class VisualizerShapes
{
public:
    void drawGround (TilePainter& painter, const VisualizerScene& scene, const VisualizerScene& before);
    void drawUnderEnvelope (TilePainter& painter, const VisualizerScene& scene, const VisualizerScene& before);
    void drawOverEnvelope (TilePainter& painter, const VisualizerScene& scene);

private:
    void strokeLine (TilePainter& painter, const juce::Path& path, const juce::PathStrokeType& type,
                     juce::Colour colour, bool moved);
    void fillEllipse (TilePainter& painter, juce::Rectangle<float> area, juce::Colour colour, bool moved = false);
    void fillRect (TilePainter& painter, juce::Rectangle<float> area, juce::Colour colour, bool moved = false);
    // Without `before`, as for a painter without a mask.
    void drawSpores (TilePainter& painter, const VisualizerScene& scene, int first, int end,
                     const VisualizerScene* before);
    void drawMarkers (TilePainter& painter, const VisualizerScene& scene);

    juce::Path line, stroke, shape;
    SporeSprites sporeSprites;
};
