#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// One knob of the editor: a rotary slider with its caption above it. Knobs of
// per-slot parameters are rebound to "_b" ids on slot B's page, so the
// identifier kept here is always slot A's.
struct ParamKnob
{
    juce::Slider slider;
    juce::Label caption;
    // Declared after the slider so that it is destroyed first.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    const char* paramId = nullptr;
    bool perSlot = false;
};
