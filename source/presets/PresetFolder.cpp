#include "PresetFolder.h"

#include "PresetDocument.h"
#include "PresetFile.h"

namespace
{
constexpr int maxNumberedNames = 999;

// The path is joined by hand because getChildFile treats a leading "~" as the
// home folder; the check keeps the promise even if a platform parses a name
// oddly.
juce::File childOf (const juce::File& folder, const juce::String& fileName)
{
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);
    return file.getParentDirectory() == folder ? file : juce::File{};
}

// "<stem> <number>.qvlp"; when the number alone pushes the name past the
// limit, the stem gives way by whole characters.
juce::String numberedFileName (const juce::String& stem, int number)
{
    const auto suffix = " " + juce::String (number) + PresetDocument::fileExtension;
    auto cut = stem;
    while (cut.isNotEmpty() && (cut + suffix).getNumBytesAsUTF8() > (size_t) maxFileNameBytes)
        cut = cut.dropLastCharacters (1);

    return cut + suffix;
}

bool isFreeFor (const juce::File& file, const juce::String& category, const juce::String& name)
{
    if (!file.exists())
        return true;

    const auto entry = PresetFile::readUserEntry (file);
    return entry.has_value() && entry->name == name && entry->category == category;
}
} // namespace

juce::File getUserPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Studio Tavri")
        .getChildFile ("Quorvale FX")
        .getChildFile ("Presets");
}

juce::File getUserPresetFile (const juce::File& folder, const juce::String& category, const juce::String& name)
{
    // createLegalFileName strips every path separator and drive colon, and the
    // "_" keeps the result from ever being "." or "..".
    return childOf (folder, juce::File::createLegalFileName (category + "_" + name) + PresetDocument::fileExtension);
}

juce::File findFileForSaving (const juce::File& folder, const juce::String& category, const juce::String& name,
                              PresetSaveFailure& failure)
{
    const auto first = getUserPresetFile (folder, category, name);
    if (first == juce::File{})
    {
        failure = PresetSaveFailure::nameNotUsable;
        return {};
    }

    if (first.getFileName().getNumBytesAsUTF8() > (size_t) maxFileNameBytes)
    {
        failure = PresetSaveFailure::nameTooLong;
        return {};
    }

    if (isFreeFor (first, category, name))
        return first;

    const auto stem = first.getFileNameWithoutExtension();
    for (int number = 2; number <= maxNumberedNames; ++number)
    {
        const auto candidate = childOf (folder, numberedFileName (stem, number));
        if (candidate != juce::File{} && isFreeFor (candidate, category, name))
            return candidate;
    }

    failure = PresetSaveFailure::noFreeFileName;
    return {};
}
