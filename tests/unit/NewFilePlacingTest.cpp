/*
 * Checks that placeAtNewName moves a new file onto a target name only when nothing lies there, and
 * otherwise leaves both source and occupant as they were. Each case runs under
 * ScopedPlacingWithoutLinks with a forced link error, or none when it is 0, so that every fallback
 * way of placing is reached. ScratchFolder gives each case its own empty folder, so the final
 * count of entries sees only what the call left behind.
 */
#include "presets/NewFilePlacing.h"
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace
{
// Created in the constructor and removed with everything in it by the destructor, so no case sees
// another's files.
struct ScratchFolder
{
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }

    // A child of the temp directory whose name is not yet in use.
    const juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("placing", "", false);
};
} // namespace

TEST (NewFilePlacing, AFileTakesOnlyANameAtWhichNothingLies)
{
    enum class Occupant
    {
        nothing,
        file,
        folder,
        // A symbolic link whose target never exists; the link itself still occupies the name.
        danglingLink,
    };
    struct Case
    {
        const char* what;
        Occupant occupant;
        NewFilePlacing expected;
    };
    const Case cases[] = {
        {"free name", Occupant::nothing, NewFilePlacing::placed},
        {"another file", Occupant::file, NewFilePlacing::targetTaken},
        {"a folder", Occupant::folder, NewFilePlacing::targetTaken},
        {"a link to nothing", Occupant::danglingLink, NewFilePlacing::targetTaken},
    };

    // Every way of placing, down to the last one, that of file systems which
    // refuse both no-replace renames and hard links, whichever way they say
    // so (ENOTSUP is EOPNOTSUPP on Linux).
    for (const auto linkError : {0, EPERM, EOPNOTSUPP, EMLINK, ENOSYS})
        for (const auto& c : cases)
        {
            // The trace names the link error only when one is forced; 0 means links work normally.
            SCOPED_TRACE (juce::String (c.what) + (linkError != 0 ? ", links answer " + juce::String (linkError) : ""));
            // The forced error lasts only for this case and ends with the iteration.
            const preset_testing::ScopedPlacingWithoutLinks placing (linkError);
            const ScratchFolder scratch;
            // The source lies in the scratch folder itself, so it is counted in the listing below.
            const auto source = scratch.folder.getChildFile (".saving-0000abcd.tmp");
            const auto target = scratch.folder.getChildFile ("Live_Pad.qvlp");
            ASSERT_TRUE (source.replaceWithText ("new"));
            switch (c.occupant)
            {
                case Occupant::nothing:
                    break;
                case Occupant::file:
                    ASSERT_TRUE (target.replaceWithText ("old"));
                    break;
                case Occupant::folder:
                    ASSERT_TRUE (target.createDirectory().wasOk());
                    break;
                case Occupant::danglingLink:
                    // Nothing named "gone" is ever created, so the link stays dangling.
                    ASSERT_TRUE (scratch.folder.getChildFile ("gone").createSymbolicLink (target, false));
                    break;
            }

            EXPECT_EQ (placeAtNewName (source, target), c.expected);
            if (c.expected == NewFilePlacing::placed)
            {
                EXPECT_FALSE (source.exists());
                EXPECT_EQ (target.loadFileAsString(), "new");
            }
            else
            {
                EXPECT_EQ (source.loadFileAsString(), "new");
                // A refused placing keeps the target's kind: a folder stays a folder and nothing
                // else becomes one.
                EXPECT_EQ (target.isDirectory(), c.occupant == Occupant::folder);
                if (c.occupant == Occupant::file)
                {
                    EXPECT_EQ (target.loadFileAsString(), "old");
                }
                if (c.occupant == Occupant::danglingLink)
                {
                    // The occupant is still the link itself, not a file written through it.
                    EXPECT_TRUE (target.isSymbolicLink());
                }
            }
            // Nothing is copied, and the source never lingers beside a placed file.
            EXPECT_EQ (scratch.folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(),
                       c.expected == NewFilePlacing::placed ? 1 : 2);
        }
}

TEST (NewFilePlacing, AMissingSourceFailsAndCreatesNothing)
{
    // Without links the name is reserved first: the reservation goes again.
    for (const auto linkError : {0, EPERM, ENOSYS})
    {
        const preset_testing::ScopedPlacingWithoutLinks placing (linkError);
        const ScratchFolder scratch;
        const auto target = scratch.folder.getChildFile ("Live_Pad.qvlp");
        // The source is never written, so the move has nothing to place and must report failed.
        EXPECT_EQ (placeAtNewName (scratch.folder.getChildFile (".saving-0000abcd.tmp"), target),
                   NewFilePlacing::failed);
        // Any name reserved along the way must be gone again, whichever link error was forced.
        EXPECT_FALSE (target.exists()) << "links answer " << linkError;
    }
}
