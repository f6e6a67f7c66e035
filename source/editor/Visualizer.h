#pragma once

#include "editor/TileMask.h"
#include "editor/VisualizerRenderer.h"
#include "editor/VisualizerScene.h"
#include "engine/VisualizerState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Animated display of the shown algorithm's buffer: a soil band, waves and
// drifting spores behind the record's peak envelope, write line, markers,
// region, slice grid and activity bar. Owns no timer: the content sets the
// fields and asks it to repaint what changed.
//
// The picture is kept in device pixels between paints; a tick works out
// which parts of it the new frame changes and repaints only those, and the
// panel paints itself opaque, so nothing behind it is painted again.
class Visualizer : public juce::Component
{
public:
    Visualizer();
    ~Visualizer() override = default;

    void paint (juce::Graphics& g) override;

    // Called by the content's timer after it set the fields: reads the record
    // once and repaints the areas that the new frame changes.
    void repaintChanges();

    // Lives in the processor's slot engine and outlives the editor; null
    // when no algorithm is shown.
    const VisualizerState* displayState = nullptr;
    bool isFrozen = false;
    juce::String offText;
    juce::String descriptionText;
    float animationTime = 0.0f;

private:
    VisualizerRenderer::Mapping getMappingFor (juce::Graphics& g) const;
    VisualizerRenderer::Texts getTexts() const { return {offText, descriptionText}; }
    juce::Rectangle<int> toLocal (juce::Rectangle<int> devicePixels, const VisualizerRenderer::Mapping& mapping) const;

    VisualizerRenderer renderer;
    VisualizerScene nextScene;
    bool tickPending = false;
    TileMask tickChanges;
    std::vector<juce::Rectangle<int>> cover;
    std::vector<juce::Rectangle<int>> owed;
    juce::Path clipOutline;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Visualizer)
};
