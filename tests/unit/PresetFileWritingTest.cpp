#include "presets/PresetFileWriting.h"
#include "PresetTestSupport.h"
#include "presets/PresetDocument.h"
#include "presets/PresetFile.h"
#include "presets/SavingTemporary.h"

#include <atomic>
#include <functional>
#include <map>
#include <thread>

#if JUCE_LINUX
#include <cerrno>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// A seam into every deletion of this process: JUCE deletes files with
// remove(), which the definition below takes ahead of the C library's. While
// a ScopedBeforeRemove exists, its function runs before each deletion.
std::function<void (const juce::File&)> beforeRemove;
std::atomic<bool> beforeRemoveArmed{false};

struct ScopedBeforeRemove
{
    explicit ScopedBeforeRemove (std::function<void (const juce::File&)> f)
    {
        beforeRemove = std::move (f);
        beforeRemoveArmed = true;
    }

    ~ScopedBeforeRemove()
    {
        beforeRemoveArmed = false;
        beforeRemove = nullptr;
    }
};
} // namespace

extern "C" int remove (const char* path) noexcept
{
    // Deletions inside the function itself go straight through.
    if (beforeRemoveArmed.exchange (false))
    {
        beforeRemove (juce::File (juce::CharPointer_UTF8 (path)));
        beforeRemoveArmed = true;
    }

    using Remove = int (*) (const char*);
    static const auto next = reinterpret_cast<Remove> (::dlsym (RTLD_NEXT, "remove"));
    return next (path);
}
#endif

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
        juce::File written{};
    };

    // Saves every preset into the folder from threads released together, as
    // plug-in instances saving at the same moment do.
    void saveAtOnce (std::vector<Save>& saves, const juce::String& category)
    {
        std::atomic<int> waiting{(int) saves.size()};
        const auto save = [&] (Save& s)
        {
            const auto document = PresetDocument::createUserDocument (s.name, category, processor->apvts.copyState());
            for (--waiting; waiting.load() > 0;)
                std::this_thread::yield();
            s.failure = writeUserPresetFile (folder, category, s.name, *document, s.written);
        };

        std::vector<std::thread> others;
        for (size_t i = 1; i < saves.size(); ++i)
            others.emplace_back (save, std::ref (saves[i]));
        save (saves[0]);
        for (auto& other : others)
            other.join();
    }

    juce::StringArray saveFromThreadsAtOnce (const juce::StringArray& names, const juce::String& category)
    {
        std::vector<Save> saves;
        for (const auto& name : names)
            saves.push_back ({name});
        saveAtOnce (saves, category);

        juce::StringArray problems;
        for (const auto& save : saves)
            if (save.failure != PresetSaveFailure::none)
                problems.add (save.name + " failed (" + juce::String ((int) save.failure) + ")");
        return problems;
    }

#if JUCE_LINUX
    // The same from processes of their own, as plug-ins in separate hosts
    // do: each child waits on a pipe, and closing it releases them all at
    // once. A child's exit status is its save's PresetSaveFailure.
    juce::StringArray saveFromProcessesAtOnce (const juce::StringArray& names, const juce::String& category)
    {
        int gate[2] = {-1, -1};
        if (::pipe (gate) != 0)
            return {"no pipe"};

        std::map<pid_t, juce::String> children;
        for (const auto& name : names)
        {
            const auto document = PresetDocument::createUserDocument (name, category, processor->apvts.copyState());
            const auto child = ::fork();
            if (child == 0)
            {
                ::close (gate[1]);
                ::alarm (60); // a child that hangs dies rather than the test
                char byte = 0;
                while (::read (gate[0], &byte, 1) < 0 && errno == EINTR)
                {
                }
                juce::File written;
                ::_exit ((int) writeUserPresetFile (folder, category, name, *document, written));
            }
            children[child] = name;
        }
        ::close (gate[0]);
        ::close (gate[1]);

        juce::StringArray problems;
        for (const auto& [child, name] : children)
        {
            int status = 0;
            if (child < 0 || ::waitpid (child, &status, 0) != child || !WIFEXITED (status))
                problems.add (name + ": no save process ran to its end");
            else if (WEXITSTATUS (status) != (int) PresetSaveFailure::none)
                problems.add (name + " failed (" + juce::String (WEXITSTATUS (status)) + ")");
        }
        return problems;
    }
#endif

    // Which of these presets are not in exactly one file of their own, as
    // the list reads the folder.
    juce::StringArray namesNotInOneFile (const juce::StringArray& names) const
    {
        std::map<juce::String, int> filesPerName;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.qvlp"))
            if (const auto entry = PresetFile::readUserEntry (file))
                ++filesPerName[entry->name];

        juce::StringArray missing;
        for (const auto& name : names)
            if (filesPerName[name] != 1)
                missing.add (name + " (" + juce::String (filesPerName[name]) + " files)");
        return missing;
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
        std::vector<Save> saves{{"A/B " + juce::String (round)}, {"AB " + juce::String (round)}};
        saveAtOnce (saves, "Live");
        const auto& slashed = saves[0];
        const auto& plain = saves[1];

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
        std::vector<Save> saves{{"Pad " + juce::String (round)}, {"Pad " + juce::String (round)}};
        saveAtOnce (saves, "Ambient");
        const auto& first = saves[0];
        const auto& second = saves[1];

        EXPECT_EQ (first.failure, PresetSaveFailure::none);
        EXPECT_EQ (second.failure, PresetSaveFailure::none);
        EXPECT_EQ (first.written, second.written);
        EXPECT_EQ (first.written.getFileName(), "Ambient_" + first.name + ".qvlp");
    }

    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), rounds);
}

TEST_F (PresetFileWritingTest, WithoutLinksOrNoReplaceRenamesEveryRacingSaverKeepsItsPresetInAFileOfItsOwn)
{
    using SaveAtOnce = std::function<juce::StringArray (const juce::StringArray&)>;
    const std::pair<const char*, SaveAtOnce> saverKinds[] = {
        {"threads", [this] (const juce::StringArray& names) { return saveFromThreadsAtOnce (names, "Live"); }},
#if JUCE_LINUX
        {"processes", [this] (const juce::StringArray& names) { return saveFromProcessesAtOnce (names, "Live"); }},
#endif
    };

    // As on FAT (links refused) or a FUSE file system (links not implemented):
    // placing has only its last way.
    constexpr int rounds = 25;
    for (const auto linkError : {EPERM, ENOSYS})
        for (const auto& [savers, saveAtOnceBy] : saverKinds)
        {
            SCOPED_TRACE (juce::String (savers) + ", links answer " + juce::String (linkError));
            const preset_testing::ScopedPlacingWithoutLinks withoutLinks (linkError);
            ASSERT_TRUE (folder.deleteRecursively() && folder.createDirectory().wasOk());

            int roundsWithALoss = 0;
            juce::String firstLoss;
            for (int round = 0; round < rounds; ++round)
            {
                // Four names that all make the file name "Live_AB <round>.qvlp".
                const auto suffix = " " + juce::String (round);
                const juce::StringArray names{"A/B" + suffix, "AB" + suffix, "A:B" + suffix, "A?B" + suffix};

                auto problems = saveAtOnceBy (names);
                problems.addArray (namesNotInOneFile (names));
                if (!problems.isEmpty() && roundsWithALoss++ == 0)
                    firstLoss = "round " + juce::String (round) + ": " + problems.joinIntoString (", ");
            }

            EXPECT_EQ (roundsWithALoss, 0) << "of " << rounds << " rounds; first " << firstLoss;
            const auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
            EXPECT_EQ (files.size(), 4 * rounds) << "no temporaries, reservations or extra files";
            for (const auto& file : files)
                EXPECT_GT (file.getSize(), 0) << file.getFileName();
        }
}

TEST_F (PresetFileWritingTest, AScanRemovesOnlyClearlyStaleTemporaries)
{
    struct Case
    {
        const char* fileName;
        int minutesOld;
        bool removed;
        const char* text = "<QuorvalePreset name=\"Pad\" category=\"Live\"/>";
    };
    const Case cases[] = {
        {".saving-0123abcd.tmp", 11, true},
        {".saving-00000001.tmp", 60 * 24, true},
        {".saving-89abcdef.tmp", 2, false}, // may be another process's save in flight
        {".saving-fedcba98.tmp", 9, false},
        {".saving-123abcd.tmp", 60, false},
        {".saving-0123ABCD.tmp", 60, false},
        {".saving-0123abcd.tmp.bak", 60, false},
        {".saving-0123abcd.qvlp", 60, false},
        {"notes.tmp", 60, false},
        {"Live_Pad.qvlp", 60, false},
        // The empty file by which a save without hard links reserves a name,
        // left by a save killed at that moment: it holds nothing, but another
        // process may be saving into it right now.
        {"Live_Gone.qvlp", 11, false, ""},
        {"Live_Fresh.qvlp", 2, false, ""},
        {"Live_Broken.qvlp", 60, false, "<QuorvalePreset"},
        {"Live_Gone.txt", 60, false, ""},
    };

    const auto now = juce::Time::getCurrentTime();
    for (const auto& c : cases)
    {
        const auto file = writeUserFile (c.fileName, c.text);
        ASSERT_EQ (file.getSize(), (juce::int64) std::strlen (c.text));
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

#if JUCE_LINUX
TEST_F (PresetFileWritingTest, NoPresetSavedWhileAScanRunsIsDeletedByIt)
{
    // A save killed while it reserved a name left an empty file there a day
    // ago, and another one a stale temporary.
    const auto dayAgo = juce::Time::getCurrentTime() - juce::RelativeTime::days (1);
    const auto leftover = writeUserFile ("Live_Pad.qvlp", "");
    const auto temporary = writeUserFile (".saving-0123abcd.tmp", "<QuorvalePreset");
    ASSERT_TRUE (leftover.setLastModificationTime (dayAgo) && temporary.setLastModificationTime (dayAgo));

    // Whenever this scan is about to delete a preset file, another process
    // has just deleted it and saved "Pad" into its name: the window between
    // a scan's check of a file and its deletion by name.
    juce::StringArray deletedPresetFiles, deletedOtherFiles;
    bool savedInBetween = false;
    const ScopedBeforeRemove seam (
        [&] (const juce::File& file)
        {
            if (file.getFileExtension() != PresetDocument::fileExtension)
            {
                deletedOtherFiles.add (file.getFileName());
                return;
            }
            deletedPresetFiles.add (file.getFileName());
            if (savedInBetween)
                return;
            savedInBetween = true;
            ::unlink (file.getFullPathName().toRawUTF8());
            juce::File written;
            writeUserPresetFile (folder, "Live", "Pad",
                                 *PresetDocument::createUserDocument ("Pad", "Live", processor->apvts.copyState()),
                                 written);
        });

    manager().scanPresets();

    EXPECT_TRUE (deletedPresetFiles.isEmpty()) << deletedPresetFiles.joinIntoString (", ");
    EXPECT_EQ (deletedOtherFiles, juce::StringArray (temporary.getFileName())) << "the seam sees the scan's deletions";
    ASSERT_TRUE (leftover.existsAsFile());
    if (savedInBetween)
    {
        ASSERT_TRUE (PresetFile::readUserEntry (leftover).has_value()) << "the preset saved in between is gone";
    }
}
#endif

TEST_F (PresetFileWritingTest, EveryTemporaryIsANewFileUnderANameThatTheScanRecognises)
{
    // Small random numbers would give short names that the scan never removes.
    for (int i = 0; i < 200; ++i)
    {
        const auto file = SavingTemporary::createIn (folder);
        EXPECT_EQ (file.getParentDirectory(), folder);
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (file.getSize(), 0);
        ASSERT_TRUE (SavingTemporary::isTemporaryName (file.getFileName())) << file.getFileName();
    }
    EXPECT_EQ (temporaries().size(), 200) << "a temporary was handed out twice";
}
