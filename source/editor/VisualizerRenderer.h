#pragma once

#include "TileMask.h"
#include "VisualizerLayers.h"
#include "VisualizerScene.h"
#include "VisualizerShapes.h"

#include <juce_graphics/juce_graphics.h>

// Keeps the visualiser's picture in device pixels and brings it up to a new
// scene by drawing again only the tiles that the scene changes. The picture
// is built in layers, each kept as an image of the frame's size: the ground
// (backdrop, strands, mushrooms, region and slice grid) and the underlay (the
// ground with the waves and the spores under the envelope, and the envelope
// over them). A layer is drawn again only in the tiles where it or a layer
// under it changed, so that the shapes that move every tick cost only their
// own tiles, and the envelope is laid over only where something under it
// changed. What lies over the envelope (the other spores, write line,
// markers, activity bar, texts and border) is drawn over the underlay
// wherever it is shown.
class VisualizerRenderer
{
public:
    using Mapping = VisualizerLayers::Mapping;
    using Texts = VisualizerLayers::Texts;

    bool hasFrame() const noexcept { return valid; }
    const Mapping& getMapping() const noexcept { return mapping; }

    // Marks the tiles of the picture that showing `next` under the current
    // mapping would change; all of them when the picture cannot be kept.
    void markChanges (const VisualizerScene& next, const Texts& texts, TileMask& changes);

    // Brings the layers to `next` under `newMapping`, drawing again only what
    // changed; the tiles of the picture that changed stay readable in
    // getLastChanges.
    void render (const VisualizerScene& next, const Texts& texts, const Mapping& newMapping);
    const TileMask& getLastChanges() const noexcept { return changes; }

    // The picture up to the envelope, in device pixels.
    const juce::Image& getUnderlay() const noexcept { return underlay; }

    // Draws what lies over the envelope for the scene last rendered, into a
    // context whose coordinates are the underlay's pixels, within its clip.
    void drawOverEnvelope (juce::Graphics& g);

private:
    const VisualizerScene& settle (const VisualizerScene& next, const Mapping& target);
    bool changesEverything (const VisualizerScene& next, const Texts& texts, const Mapping& target) const;
    void markGround (const VisualizerScene& next, const Mapping& target, TileMask& mask) const;
    void markEnvelope (const VisualizerScene& next, const Mapping& target, TileMask& mask) const;
    void markUnderEnvelope (const VisualizerScene& next, const Mapping& target, TileMask& mask) const;
    void markOverEnvelope (const VisualizerScene& next, const Mapping& target, TileMask& mask) const;
    void updateLayers (const VisualizerScene& next, const Texts& texts, bool resized);
    void drawLayers (const VisualizerScene& next);

    bool valid = false;
    Mapping mapping;
    VisualizerScene drawn, settled;
    Texts drawnTexts;

    juce::Image backdrop, envelope, overlay; // redrawn on their own changes
    juce::Image ground, underlay;            // brought up to date tile by tile
    TileMask groundChanges, underlayChanges; // the second holds the first
    TileMask changes;                        // all the picture's, the underlay's included
    TileMask overlayTiles;                   // the tiles that hold texts or border
    VisualizerLayers::EnvelopeScratch envelopeScratch;
    VisualizerShapes shapes;
};
