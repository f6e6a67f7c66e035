#pragma once

#include "FrameCanvas.h"
#include "TileMask.h"
#include "VisualizerLayers.h"
#include "VisualizerScene.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Keeps the visualiser's picture as an opaque frame image in device pixels
// and brings it up to a new scene by drawing again only the tiles that the
// scene changes. The layers that change rarely are kept as images of their
// own; the moving shapes are drawn straight into the frame.
class FrameCanvasRenderer
{
public:
    using Mapping = VisualizerLayers::Mapping;
    using Texts = VisualizerLayers::Texts;

    FrameCanvasRenderer();

    bool hasFrame() const noexcept { return valid; }
    const Mapping& getMapping() const noexcept { return mapping; }
    const juce::Image& getFrame() const noexcept { return frame; }

    // Marks the frame's tiles that showing `next` under the current mapping
    // would change; all of them when the frame cannot be kept.
    void markChanges (const VisualizerScene& next, const Texts& texts, TileMask& changes);

    // Brings the frame to `next` under `newMapping`, drawing again only what
    // changed; the tiles drawn stay readable in getLastChanges.
    void render (const VisualizerScene& next, const Texts& texts, const Mapping& newMapping);
    const TileMask& getLastChanges() const noexcept { return changes; }

private:
    const VisualizerScene& settle (const VisualizerScene& next, const Mapping& target);
    void markChanges (const VisualizerScene& next, const Texts& texts, const Mapping& target, TileMask& mask) const;
    void updateLayers (const VisualizerScene& next, const Texts& texts, bool resized);
    void layEnvelopeOverBackdrop (juce::Rectangle<int> columns);
    void drawMovingShapes (const VisualizerScene& next);
    void drawSpores (FrameCanvas& canvas, const VisualizerScene& next, int first, int end);

    bool valid = false;
    Mapping mapping;
    VisualizerScene drawn, settled;
    Texts drawnTexts;

    // The frame is drawn over `base`: the envelope laid over the backdrop.
    juce::Image frame, backdrop, envelope, base, overlay;
    std::vector<std::vector<TileMask::Span>> overlayRuns;
    TileMask changes;
    FrameCanvas::Scratch scratch;
    VisualizerLayers::EnvelopeScratch envelopeScratch;
    juce::ColourGradient sporeGradient;
};
