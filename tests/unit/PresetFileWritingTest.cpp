#include "presets/PresetFileWriting.h"
#include "PresetTestSupport.h"
#include "presets/PresetDocument.h"
#include "presets/PresetFile.h"
#include "presets/SavingTemporary.h"

#include <atomic>
#include <thread>

class PresetFileWritingTest : public preset_testing::UserPresetFolderTest
{
protected:
    void SetUp() override
    {
        UserPresetFolderTest::SetUp();
        ASSERT_TRUE (folder.createDirectory().wasOk());
    }

    struct Save
    {
        juce::String name;
        PresetSaveFailure failure = PresetSaveFailure::none;
        juce::File written;
    };

    // Saves both presets into the folder from two threads released together,
    // as two plug-in processes saving at the same moment do.
    void saveAtOnce (Save& first, Save& second, const juce::String& category)
    {
        std::atomic<int> waiting{2};
        const auto save = [&] (Save& s)
        {
            const auto document = PresetDocument::createUserDocument (s.name, category, processor->apvts.copyState());
            for (--waiting; waiting.load() > 0;)
                std::this_thread::yield();
            s.failure = writeUserPresetFile (folder, category, s.name, *document, s.written);
        };

        std::thread other (save, std::ref (second));
        save (first);
        other.join();
    }

    juce::Array<juce::File> temporaries() const
    {
        return folder.findChildFiles (juce::File::findFiles, false, ".saving-*");
    }
};

TEST_F (PresetFileWritingTest, TwoNamesRacingForOneFileNameBothSurviveInFilesOfTheirOwn)
{
    constexpr int rounds = 60;
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (round);
        Save slashed{"A/B " + juce::String (round)};
        Save plain{"AB " + juce::String (round)};
        saveAtOnce (slashed, plain, "Live");

        ASSERT_EQ (slashed.failure, PresetSaveFailure::none);
        ASSERT_EQ (plain.failure, PresetSaveFailure::none);
        ASSERT_NE (slashed.written, plain.written);
        for (const auto* s : {&slashed, &plain})
        {
            const auto entry = PresetFile::readUserEntry (s->written);
            ASSERT_TRUE (entry.has_value()) << s->written.getFileName();
            EXPECT_EQ (entry->name, s->name);
        }
    }

    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.qvlp").size(), 2 * rounds);
    EXPECT_TRUE (temporaries().isEmpty());
}

TEST_F (PresetFileWritingTest, OnePresetSavedTwiceAtOnceKeepsOneFile)
{
    constexpr int rounds = 30;
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (round);
        Save first{"Pad " + juce::String (round)};
        Save second{first.name};
        saveAtOnce (first, second, "Ambient");

        EXPECT_EQ (first.failure, PresetSaveFailure::none);
        EXPECT_EQ (second.failure, PresetSaveFailure::none);
        EXPECT_EQ (first.written, second.written);
        EXPECT_EQ (first.written.getFileName(), "Ambient_" + first.name + ".qvlp");
    }

    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), rounds);
}

TEST_F (PresetFileWritingTest, AScanRemovesOnlyClearlyStaleSavingLeftovers)
{
    struct Case
    {
        const char* fileName;
        int minutesOld;
        bool removed;
    };
    const Case cases[] = {
        {".saving-0123abcd.tmp", 11, true},   {".saving-00000001.tmp", 60 * 24, true},
        {".saving-89abcdef.tmp", 2, false}, // may be another process's save in flight
        {".saving-fedcba98.tmp", 9, false},   {".saving-123abcd.tmp", 60, false},
        {".saving-0123ABCD.tmp", 60, false},  {".saving-0123abcd.tmp.bak", 60, false},
        {".saving-0123abcd.qvlp", 60, false}, {"notes.tmp", 60, false},
        {"Live_Pad.qvlp", 60, false},
    };

    const auto now = juce::Time::getCurrentTime();
    for (const auto& c : cases)
    {
        const auto file = writeUserFile (c.fileName, "<QuorvalePreset name=\"Pad\" category=\"Live\"/>");
        ASSERT_TRUE (file.setLastModificationTime (now - juce::RelativeTime::minutes (c.minutesOld)));
    }
    // A folder of that name is no leftover of a save.
    ASSERT_TRUE (folder.getChildFile (".saving-00000002.tmp").createDirectory().wasOk());
    folder.getChildFile (".saving-00000002.tmp").setLastModificationTime (now - juce::RelativeTime::hours (1));

    manager().scanPresets();

    for (const auto& c : cases)
        EXPECT_EQ (folder.getChildFile (c.fileName).exists(), !c.removed) << c.fileName;
    EXPECT_TRUE (folder.getChildFile (".saving-00000002.tmp").isDirectory());
    EXPECT_GE (indexOfUserPreset ("Pad"), 0);
}

TEST_F (PresetFileWritingTest, EveryTemporaryNameIsOneThatTheScanRecognises)
{
    // Small random numbers would give short names that the scan never removes.
    for (int i = 0; i < 200; ++i)
    {
        const auto file = SavingTemporary::nameIn (folder);
        EXPECT_EQ (file.getParentDirectory(), folder);
        EXPECT_FALSE (file.exists());
        ASSERT_TRUE (SavingTemporary::isTemporaryName (file.getFileName())) << file.getFileName();
    }
}
