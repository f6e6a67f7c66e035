#include "PresetFolder.h"

#include "PresetDocument.h"
#include "PresetFile.h"
#include "PresetFileName.h"

#include <map>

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
    // A symbolic link occupies its name even when it leads nowhere (a preset
    // linked from a drive that is not mounted) or in a loop: a new file is
    // never placed over it, so it must not count as free.
    if (!file.exists() && !file.isSymbolicLink())
        return Occupant::nothing;

    const auto entry = PresetFile::readUserEntry (file);
    return entry.has_value() && entry->name == name && entry->category == category ? Occupant::thisPreset
                                                                                   : Occupant::somethingElse;
}

// Earlier builds saved a preset under its legal file name without the cut of
// fitStem, whenever the file system took it. When a name's file differs by
// that cut and its earlier file still holds this same preset, that file stays
// the preset's own, so that saving it again replaces it rather than adding a
// second file of the same preset under the cut name.
juce::File earlierFileOfThisPreset (const juce::File& folder, const juce::String& category, const juce::String& name,
                                    const juce::File& currentFile)
{
    const auto fileName = juce::File::createLegalFileName (category + "_" + name) + PresetDocument::fileExtension;
    if (PresetFileName::lengthIn (fileName, PresetFileName::platformUnits) > PresetFileName::maxLength)
        return {};

    const auto file = childOf (folder, fileName);
    if (file == juce::File{} || file == currentFile)
        return {};

    return occupantOf (file, category, name) == Occupant::thisPreset ? file : juce::File{};
}

juce::File numberedFile (const juce::File& folder, const juce::String& stem, int number)
{
    return childOf (folder, stem + " " + juce::String (number) + PresetDocument::fileExtension);
}

// The file of the series "<stem>.qvlp", "<stem> 2.qvlp", ... that already
// holds this same preset, the lowest-numbered where several do; the empty
// File where none does. A preset keeps its file when a lower name of the
// series comes free, so that saving it again never leaves a second copy.
juce::File seriesFileOfThisPreset (const juce::File& folder, const juce::File& first, const juce::String& category,
                                   const juce::String& name)
{
    const auto stem = first.getFileNameWithoutExtension();
    std::map<int, juce::File> series;
    for (const auto& file :
         folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + PresetDocument::fileExtension))
    {
        // Only names that the series makes: "<stem> 02" or "<stem> 2x" are
        // left to presets of their own.
        const auto number = file.getFileNameWithoutExtension().fromLastOccurrenceOf (" ", false, false).getIntValue();
        if (file == first)
            series[1] = file;
        else if (number >= 2 && number <= PresetFileName::maxNumber && numberedFile (folder, stem, number) == file)
            series[number] = file;
    }

    for (const auto& [number, file] : series)
        if (occupantOf (file, category, name) == Occupant::thisPreset)
            return file;

    return {};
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

    if (const auto earlier = earlierFileOfThisPreset (folder, category, name, first); earlier != juce::File{})
        return {earlier, true};
    if (const auto own = seriesFileOfThisPreset (folder, first, category, name); own != juce::File{})
        return {own, true};

    // fitStem left room for the number, so the stem is never cut again.
    const auto stem = first.getFileNameWithoutExtension();
    for (int number = 1; number <= PresetFileName::maxNumber; ++number)
    {
        const auto candidate = number == 1 ? first : numberedFile (folder, stem, number);
        if (candidate == juce::File{})
            continue;

        if (const auto occupant = occupantOf (candidate, category, name); occupant != Occupant::somethingElse)
            return {candidate, occupant == Occupant::thisPreset};
    }

    failure = PresetSaveFailure::noFreeFileName;
    return {};
}
