#pragma once

#include "engine/VisualizerState.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// One frame of the visualiser worked out in the component's own units: the
// values read from its fields and record, and where every animated shape
// lies. The visualiser draws from it, and two of them side by side tell
// which areas a new frame changes.
struct VisualizerScene
{
    static constexpr int numWaves = 3;
    static constexpr int numStrands = 4;
    static constexpr int numMushrooms = 8;
    static constexpr int numSpores = 34;
    static constexpr int numSporesUnderEnvelope = 15;
    static constexpr int numBins = VisualizerState::numBins;
    static constexpr int numMarkers = VisualizerState::numMarkers;

    static constexpr float plotX = 12.0f;
    static constexpr float plotY = 16.0f;

    static constexpr juce::uint32 strandColours[numStrands] = {0xffa98a6f, 0xff2b8a7e, 0xff9686d6, 0xff63c7b8};
    static constexpr juce::uint32 capColours[3] = {0xff2b8a7e, 0xff7e6bc2, 0xffe8956c};
    static constexpr juce::uint32 waveColours[numWaves] = {0xff63c7b8, 0xffa99be0, 0xfff2b59b};

    struct Spore
    {
        juce::Point<float> centre;
        float radius = 0.0f;
        float hue = 0.0f;
        float alpha = 0.0f; // before the per-stop limits

        bool operator== (const Spore& other) const noexcept;
    };

    struct Mushroom
    {
        float x = 0.0f;
        float base = 0.0f;
        float stemHeight = 0.0f;
        float sway = 0.0f;
        float capHalfWidth = 0.0f;
        juce::uint32 capColour = 0;

        juce::Rectangle<float> getBounds() const noexcept;
    };

    // Reads the fields and, once each, the record's values.
    void update (int width, int height, float time, bool frozen, const VisualizerState* record);

    juce::Rectangle<float> getRegionRect (int part) const noexcept; // part 0 or 1; empty when not drawn
    juce::Rectangle<float> getSliceRect() const noexcept;           // empty when not drawn
    juce::Rectangle<float> getWriteLine() const noexcept;           // empty when not drawn
    juce::Rectangle<float> getActivityBar() const noexcept;         // empty when not drawn
    bool isMarkerShown (int index) const noexcept { return markers[(size_t) index] >= 0.0f; }
    float getMarkerX (int index) const noexcept;
    juce::Rectangle<float> getMarkerCap (int index) const noexcept; // the cap's ellipse atop the marker's line
    juce::Rectangle<float> getMarkerBounds (int index) const noexcept;
    float getBinCentreX (int bin) const noexcept;

    // What was read.
    int width = 0;
    int height = 0;
    float time = 0.0f;
    bool frozen = false;
    bool hasRecord = false;
    float activity = 0.0f;
    float regionStart = -1.0f;
    float regionLength = 0.0f;
    int numSlices = 0;
    int currentSlice = -1;
    float writePosition = -1.0f;
    std::array<float, numMarkers> markers{};
    std::array<float, numBins> shapedBins{}; // each bin limited to 0..1 and raised to 0.55
    bool envelopeShown = false;

    // Where it lies.
    juce::Rectangle<float> plot;
    float halfHeight = 0.0f;
    float centreY = 0.0f;
    float groundY = 0.0f;
    std::array<std::vector<juce::Point<float>>, numWaves> waves;
    std::array<std::vector<juce::Point<float>>, numStrands> strands;
    std::array<Mushroom, numMushrooms> mushrooms;
    std::array<Spore, numSpores> spores;
};
