#include "PresetFolder.h"

#include "PresetDocument.h"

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
    // "_" keeps the result from ever being "." or "..". The path is joined by
    // hand because getChildFile treats a leading "~" as the home folder; the
    // last check keeps the promise even if a platform parses a name oddly.
    const auto fileName = juce::File::createLegalFileName (category + "_" + name) + PresetDocument::fileExtension;
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);

    return file.getParentDirectory() == folder ? file : juce::File{};
}
