/*
 * Reads and writes the "value" of the PARAM child whose id matches. Setting updates an existing
 * child or appends a new one, while getting falls back to the default when no child has that id.
 */
#include "StateTree.h"

#include "NumberText.h"

#include <cmath>

namespace
{
const juce::Identifier idProperty{"id"};
const juce::Identifier valueProperty{"value"};
} // namespace

void setParamInTree (juce::ValueTree& tree, const juce::String& id, float value)
{
    auto child = tree.getChildWithProperty (idProperty, id);
    if (child.isValid())
    {
        child.setProperty (valueProperty, (double) value, nullptr);
        return;
    }

    // On an invalid tree no child was found, and nothing is appended.
    if (!tree.isValid())
        return;

    juce::ValueTree param{"PARAM"};
    param.setProperty (idProperty, id, nullptr);
    param.setProperty (valueProperty, (double) value, nullptr);
    tree.appendChild (param, nullptr);
}

float getParamFromTree (const juce::ValueTree& tree, const juce::String& id, float defaultValue)
{
    const auto child = tree.getChildWithProperty (idProperty, id);
    if (!child.isValid())
        return defaultValue;

    // Clamped in double precision first: a larger magnitude would overflow the
    // conversion to float.
    const auto value = (double) child.getProperty (valueProperty, (double) defaultValue);
    // Only finite values are clamped: 1e300 becomes the largest single-precision number, while
    // infinity or not-a-number reaches the caller unchanged.
    return (float) (std::isfinite (value) ? NumberText::clampToFloatRange (value) : value);
}
