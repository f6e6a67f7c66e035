#include "PresetDocument.h"

#include "engine/NumberText.h"

namespace PresetDocument
{
const char* const rootTag = "QuorvalePreset";
const char* const paramTag = "PARAM";
const char* const fileExtension = ".qvlp";

// XmlElement::hasTagName would assert on a case mismatch in debug builds,
// and hand-written documents with other letter cases are accepted.
bool isPresetRoot (const juce::XmlElement& element) { return element.getTagName().equalsIgnoreCase (rootTag); }

bool isParamElement (const juce::XmlElement& element) { return element.getTagName().equalsIgnoreCase (paramTag); }

std::optional<float> readValue (const juce::XmlElement& param)
{
    if (!param.hasAttribute ("value"))
        return 0.0f;

    // Infinity, not-a-number and magnitudes beyond single precision (whose
    // conversion would overflow) do not fit a float: such a value is skipped.
    const auto value = NumberText::read (param.getStringAttribute ("value"));
    if (!value.has_value() || !NumberText::fitsFloat (*value))
        return std::nullopt;

    return (float) *value;
}

std::unique_ptr<juce::XmlElement> createUserDocument (const juce::String& name, const juce::String& category,
                                                      const juce::ValueTree& state)
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);
    root->setAttribute ("formatVersion", 1);
    root->setAttribute ("name", name);
    root->setAttribute ("category", category);
    root->setAttribute ("author", "User");
    root->setAttribute ("pluginVersion", "2.0.1");

    for (const auto& child : state)
    {
        if (!child.hasType (paramTag))
            continue;

        auto* param = root->createNewChildElement (paramTag);
        param->setAttribute ("id", child.getProperty ("id").toString());
        param->setAttribute ("value", (double) (float) (double) child.getProperty ("value", 0.0));
    }

    return root;
}
} // namespace PresetDocument
