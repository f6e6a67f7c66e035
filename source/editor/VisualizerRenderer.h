#pragma once

#include "TileMask.h"
#include "VisualizerLayers.h"
#include "VisualizerScene.h"
#include "VisualizerShapes.h"

#include <juce_graphics/juce_graphics.h>

// Keeps the visualiser's picture as an opaque frame image in device pixels
// and brings it up to a new scene by drawing again only the tiles that the
// scene changes. The picture is built in layers, each kept as an image of the
// frame's size: the ground (backdrop, strands, mushrooms, region and slice
// grid); the picture up to the envelope (the ground with the waves and the
// spores under the envelope, and the envelope over them); and the frame (that
// picture with the spores over the envelope, the write line, markers,
// activity bar, texts and border). A layer is drawn again only in the tiles
// where it or a layer under it changed, so that the shapes that move every
// tick cost only their own tiles, and the envelope is laid over only where
// something under it changed.
class VisualizerRenderer
{
public:
    using Mapping = VisualizerLayers::Mapping;
    using Texts = VisualizerLayers::Texts;

    bool hasFrame() const noexcept { return valid; }
    const Mapping& getMapping() const noexcept { return mapping; }
    const juce::Image& getFrame() const noexcept { return frame; }

    // Marks the frame's tiles that showing `next` under the current mapping
    // would change; all of them when the frame cannot be kept.
    void markChanges (const VisualizerScene& next, const Texts& texts, TileMask& changes);

    // Brings the frame to `next` under `newMapping`, drawing again only what
    // changed; the tiles drawn stay readable in getLastChanges.
    void render (const VisualizerScene& next, const Texts& texts, const Mapping& newMapping);
    const TileMask& getLastChanges() const noexcept { return frameChanges; }

private:
    const VisualizerScene& settle (const VisualizerScene& next, const Mapping& target);
    bool changesEverything (const VisualizerScene& next, const Texts& texts, const Mapping& target) const;
    void markGround (const VisualizerScene& next, const Mapping& target, TileMask& mask) const;
    void markEnvelope (const VisualizerScene& next, const Mapping& target, TileMask& mask) const;
    void markUpToEnvelope (const VisualizerScene& next, const Mapping& target, TileMask& mask) const;
    void markOverEnvelope (const VisualizerScene& next, const Mapping& target, TileMask& mask) const;
    void updateLayers (const VisualizerScene& next, const Texts& texts, bool resized);
    void drawLayers (const VisualizerScene& next);

    bool valid = false;
    Mapping mapping;
    VisualizerScene drawn, settled;
    Texts drawnTexts;

    juce::Image backdrop, envelope, overlay;                                // redrawn on their own changes
    juce::Image ground, base, upToEnvelope, frame;                          // brought up to date tile by tile
    TileMask groundChanges, baseChanges, upToEnvelopeChanges, frameChanges; // each holds the ones before it
    TileMask overlayTiles;                                                  // the tiles that hold texts or border
    VisualizerLayers::EnvelopeScratch envelopeScratch;
    VisualizerShapes shapes;
};
