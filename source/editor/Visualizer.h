#pragma once

#include "engine/VisualizerState.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Animated display of the shown algorithm's buffer: a soil band, waves and
// drifting spores behind the record's peak envelope, write line, markers,
// region, slice grid and activity bar. Owns no timer: the content sets the
// fields and repaints it.
class Visualizer : public juce::Component
{
public:
    Visualizer();
    ~Visualizer() override = default;

    void paint (juce::Graphics& g) override;

    // Lives in the processor's slot engine and outlives the editor; null
    // when no algorithm is shown.
    const VisualizerState* displayState = nullptr;
    bool isFrozen = false;
    juce::String offText;
    juce::String descriptionText;
    float animationTime = 0.0f;

private:
    void drawGround (juce::Graphics& g, juce::Rectangle<float> bounds);
    void drawWaves (juce::Graphics& g, juce::Rectangle<float> plot, float centreY, float halfHeight, float activity);
    void drawSpore (juce::Graphics& g, juce::Rectangle<float> plot, float centreY, float halfHeight, float activity,
                    int index, float sizeFactor, float alphaFactor);
    void drawPeakEnvelope (juce::Graphics& g, juce::Rectangle<float> plot, float centreY, float halfHeight);
    void drawMarkers (juce::Graphics& g, juce::Rectangle<float> plot);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Visualizer)
};
