#include "PresetFolder.h"

#include "PresetDocument.h"
#include "PresetFile.h"
#include "PresetFileName.h"

namespace
{
// The path is joined by hand because getChildFile treats a leading "~" as the
// home folder; the check keeps the promise even if a platform parses a name
// oddly.
juce::File childOf (const juce::File& folder, const juce::String& fileName)
{
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);
    return file.getParentDirectory() == folder ? file : juce::File{};
}

enum class Occupant
{
    nothing,
    thisPreset,
    somethingElse,
};

Occupant occupantOf (const juce::File& file, const juce::String& category, const juce::String& name)
{
    if (!file.exists())
        return Occupant::nothing;

    const auto entry = PresetFile::readUserEntry (file);
    return entry.has_value() && entry->name == name && entry->category == category ? Occupant::thisPreset
                                                                                   : Occupant::somethingElse;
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
    const auto stem = PresetFileName::fitStem (juce::File::createLegalFileName (category + "_" + name));
    return childOf (folder, stem + PresetDocument::fileExtension);
}

PresetSaveTarget findFileForSaving (const juce::File& folder, const juce::String& category, const juce::String& name,
                                    PresetSaveFailure& failure)
{
    const auto first = getUserPresetFile (folder, category, name);
    if (first == juce::File{})
    {
        failure = PresetSaveFailure::nameNotUsable;
        return {};
    }

    // fitStem left room for the number, so the stem is never cut again.
    const auto stem = first.getFileNameWithoutExtension();
    for (int number = 1; number <= PresetFileName::maxNumber; ++number)
    {
        const auto candidate =
            number == 1 ? first : childOf (folder, stem + " " + juce::String (number) + PresetDocument::fileExtension);
        if (candidate == juce::File{})
            continue;

        if (const auto occupant = occupantOf (candidate, category, name); occupant != Occupant::somethingElse)
            return {candidate, occupant == Occupant::thisPreset};
    }

    failure = PresetSaveFailure::noFreeFileName;
    return {};
}
