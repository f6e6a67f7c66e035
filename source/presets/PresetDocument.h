#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <optional>
#include <string_view>

// The preset document: root "QuorvalePreset" holding one "PARAM" (id, value)
// per stored parameter. Readers are lenient about tag case and about every
// attribute other than "name", "category", "id" and "value".
namespace PresetDocument
{
extern const char* const rootTag;
extern const char* const paramTag;
extern const char* const fileExtension; // ".qvlp"

// Every attribute name of the format: the root's five and the two of "PARAM".
// A file is read as if it held no other attribute and no element but the root
// and the "PARAM" elements directly inside it (see XmlGate), which is all that
// readers of the format look at.
inline constexpr std::array<std::string_view, 7> attributeNames{"formatVersion", "name", "category", "author",
                                                                "pluginVersion", "id",   "value"};

bool isPresetRoot (const juce::XmlElement& element);
bool isParamElement (const juce::XmlElement& element);

// A "PARAM" value rounded to single precision; missing reads as 0. Texts such
// as "inf", "nan", a magnitude beyond float range or a text that is no number
// at all (NumberText::read) give no value, so a hand-edited file can never
// push a non-finite number into a parameter.
std::optional<float> readValue (const juce::XmlElement& param);

// The document that savePreset writes: the five root attributes, then every
// "PARAM" child of the state in tree order. Root properties are not written.
std::unique_ptr<juce::XmlElement> createUserDocument (const juce::String& name, const juce::String& category,
                                                      const juce::ValueTree& state);
} // namespace PresetDocument
