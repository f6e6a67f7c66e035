#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Helpers on a parameter state tree ("PARAMS" with one "PARAM" child per id)
// that only their caller holds: a copy, or a freshly parsed tree.
void setParamInTree (juce::ValueTree& tree, const juce::String& id, float value);
float getParamFromTree (const juce::ValueTree& tree, const juce::String& id, float defaultValue);
