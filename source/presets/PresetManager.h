#pragma once

#include <juce_core/juce_core.h>

class QuorvaleFXProcessor;

// Placeholder until the preset bank is built: an empty list.
class PresetManager
{
public:
    explicit PresetManager (QuorvaleFXProcessor& owner) : processor (owner) {}

private:
    QuorvaleFXProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
