#pragma once

#include "TestSupport.h"
#include "presets/NewFilePlacing.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <memory>

namespace preset_testing
{
// Gives every test an empty user preset folder and a fresh processor whose
// manager has scanned it. Refuses to run unless HOME / XDG_CONFIG_HOME point
// at a test folder, so a user's own presets are never deleted.
class UserPresetFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = getUserPresetFolder();
        ASSERT_TRUE (folder.getFullPathName().contains ("test-home"))
            << "Run with HOME and XDG_CONFIG_HOME pointing at a test-home folder, not at " << folder.getFullPathName();
        companyFolder().deleteRecursively();
        processor = std::make_unique<QuorvaleFXProcessor>();
    }

    void TearDown() override
    {
        processor.reset();
        if (folder.getFullPathName().contains ("test-home"))
            companyFolder().deleteRecursively();
    }

    juce::File companyFolder() const { return folder.getParentDirectory().getParentDirectory(); }

    PresetManager& manager() { return processor->presetManager; }

    juce::File writeUserFile (const juce::String& fileName, const juce::String& text)
    {
        folder.createDirectory();
        auto file = folder.getChildFile (fileName);
        file.replaceWithText (text);
        return file;
    }

    // A user document; name or category left out when passed as nullptr.
    juce::File writeUserPreset (const juce::String& fileName, const char* name, const char* category,
                                const juce::String& params = R"(<PARAM id="mix" value="0.5"/>)")
    {
        juce::String attributes;
        if (name != nullptr)
            attributes << " name=\"" << name << "\"";
        if (category != nullptr)
            attributes << " category=\"" << category << "\"";
        return writeUserFile (fileName,
                              "<QuorvalePreset formatVersion=\"1\"" + attributes + ">" + params + "</QuorvalePreset>");
    }

    juce::StringArray listedNames()
    {
        juce::StringArray names;
        for (const auto& entry : manager().presets)
            names.add (entry.name);
        return names;
    }

    int indexOfUserPreset (const juce::String& name)
    {
        for (int i = 0; i < manager().presets.size(); ++i)
            if (!manager().presets[i].isFactory && manager().presets[i].name == name)
                return i;
        return -1;
    }

    float value (const juce::String& id) { return testing_support::getParameter (*processor, id); }
    void set (const juce::String& id, float v) { testing_support::setParameter (*processor, id, v); }

    // What a parameter holds after being given v: clamped and snapped by its range.
    float expectedAfterSetting (const juce::String& id, float v)
    {
        auto* parameter = processor->apvts.getParameter (id);
        return parameter->convertFrom0to1 (parameter->convertTo0to1 (v));
    }

    float defaultOf (const juce::String& id)
    {
        auto* parameter = processor->apvts.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getDefaultValue());
    }

    std::map<juce::String, float> snapshot()
    {
        std::map<juce::String, float> values;
        for (auto* parameter : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                values[ranged->getParameterID()] = value (ranged->getParameterID());
        return values;
    }

    juce::File folder;
    std::unique_ptr<QuorvaleFXProcessor> processor;
};

constexpr int frozenPondIndex = 4;

// While it exists, new files are placed as on a file system that refuses
// no-replace renames and answers hard links with linkError: EPERM as FAT
// does, ENOSYS as some FUSE file systems do. 0 places as the disk allows.
struct ScopedPlacingWithoutLinks
{
    explicit ScopedPlacingWithoutLinks (int linkError = EPERM) { placeAsWithoutLinksForTesting (linkError); }
    ~ScopedPlacingWithoutLinks() { placeAsWithoutLinksForTesting (0); }
};
} // namespace preset_testing
