#pragma once

#include "TileMask.h"
#include "VisualizerScene.h"

#include <juce_graphics/juce_graphics.h>

// The visualiser's layers that change rarely, drawn with a Graphics context
// into images of its frame's size: the backdrop under everything, the peak
// envelope in the middle, and the texts and border on top.
namespace VisualizerLayers
{
// How component units map onto the frame's device pixels.
struct Mapping
{
    float scale = 0.0f;
    juce::Point<float> offset;

    juce::AffineTransform getTransform() const noexcept;
    juce::Rectangle<float> toDevice (juce::Rectangle<float> r) const noexcept;
    juce::Point<int> getFrameSize (int width, int height) const noexcept;
    bool operator== (const Mapping& other) const noexcept;
    bool operator!= (const Mapping& other) const noexcept { return !operator== (other); }
};

struct Texts
{
    juce::String offText;
    juce::String descriptionText;

    bool operator== (const Texts& other) const noexcept;
    bool operator!= (const Texts& other) const noexcept { return !operator== (other); }
};

// Background, frozen tint and soil, over the white content behind the panel.
void drawBackdrop (juce::Image& rgb, const VisualizerScene& scene, const Mapping& mapping);

// The paths and gradients of the envelope, kept between drawings so that
// drawing it again allocates none of its own.
struct EnvelopeScratch
{
    EnvelopeScratch();

    juce::Path shadow, body, outline;
    juce::ColourGradient shadowFill, bodyFill, outlineStroke;
};

// Where the envelope's shadow, body and outline can reach, in component units.
juce::Rectangle<float> getEnvelopeBounds (const VisualizerScene& scene);

// The envelope's shadow, body and outline over a range of bins, cleared and
// drawn again within those bins' columns only.
void drawEnvelopeBins (juce::Image& argb, const VisualizerScene& scene, const Mapping& mapping, juce::Range<int> bins,
                       EnvelopeScratch& scratch);

// The notice, description, "FROZEN" and border, on a cleared image; marks in
// `holding` (of the image's size) the tiles that hold any of their pixels.
void drawOverlay (juce::Image& argb, const VisualizerScene& scene, const Texts& texts, const Mapping& mapping,
                  TileMask& holding);
} // namespace VisualizerLayers
