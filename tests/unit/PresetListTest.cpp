/*
 * Checks how the preset manager builds its list: the 50 factory presets in fixed category order,
 * user files merged in after their category's factory presets, unknown categories grouped last,
 * and which files count at all. Each test writes files into the fixture's folder, calls
 * scanPresets, then checks positions in manager().presets. The expected indexes follow from the
 * factory counts per category, shifted by every user entry placed before them.
 */
#include "PresetTestSupport.h"

class PresetListTest : public preset_testing::UserPresetFolderTest
{
};

namespace
{
// Factory names in list order, alphabetical within each category: 12 Ambient, 10 Drums, 7 Vocal, 7
// Live, 8 Texture and 6 Broken.
const juce::StringArray factoryListOrder{
    // Ambient
    "Breathing Soil", "Cathedral of Moss", "Deep Quorvale", "Foggy Morning", "Frozen Pond", "Glacial Sunrise",
    "Hyphae Bloom", "Shimmer Veil", "Slow Spores", "Spore Drift", "Tape Ghosts", "Underground River",
    // Drums
    "Barcode Percussion", "Broken Beat Repeater", "Dub Skank Echo", "Ghost Hats", "Glitch March", "Halftime Tape",
    "Jungle Cutter", "Pumping Reels", "Rewind Junglist", "Stutter Engine",
    // Vocal
    "Choir of Spores", "Granular Throat", "Octave Bloom", "Tape Voice Memo", "Underwater Verse", "Vocal Chopper",
    "Whisper Trails",
    // Live
    "Cut Up Artist", "Freeze Performer", "Live Dub Station", "Loop Sculptor", "Momentary Chaos", "Riser Machine",
    "Stage Shimmer",
    // Texture
    "Cave Drips", "Insect Chatter", "Magnetic Fields", "Microscopic World", "Quorvalic Network", "Rust and Dust",
    "Static Bloom", "Tundra Wind",
    // Broken
    "Collapsed Tape", "Crushed Echo", "Data Rot", "Feedback Garden", "Total Decay", "Wrong Speed Bloom"};

// The bounds are running totals of those counts (12, 22, 29, 36, 44), with the last six entries
// Broken.
juce::String categoryAtFactoryIndex (int index)
{
    if (index < 12)
        return "Ambient";
    if (index < 22)
        return "Drums";
    if (index < 29)
        return "Vocal";
    if (index < 36)
        return "Live";
    if (index < 44)
        return "Texture";
    return "Broken";
}
} // namespace

// Only exact, case-sensitive, untrimmed matches get a place. Everything else, the empty string
// included, shares order 999.
TEST (PresetCategories, OrderIsExactAndUnknownCategoriesShareTheLastPlace)
{
    EXPECT_EQ (getPresetCategories(), juce::StringArray ({"Ambient", "Drums", "Vocal", "Live", "Texture", "Broken"}));

    const std::pair<const char*, int> cases[] = {{"Ambient", 0}, {"Drums", 1},  {"Vocal", 2},     {"Live", 3},
                                                 {"Texture", 4}, {"Broken", 5}, {"ambient", 999}, {"BROKEN", 999},
                                                 {"Misc", 999},  {"", 999},     {" Live", 999}};
    for (const auto& [category, order] : cases)
        EXPECT_EQ (getCategoryOrder (category), order) << category;
}

TEST_F (PresetListTest, WithoutUserFolderTheListIsTheFactoryBankInOrder)
{
    ASSERT_FALSE (folder.exists());
    // With no folder only the 50 factory entries appear. Each carries its own XML text ending in
    // CRLF and has no file.
    ASSERT_EQ (manager().presets.size(), 50);

    for (int i = 0; i < 50; ++i)
    {
        const auto& entry = manager().presets.getReference (i);
        EXPECT_EQ (entry.name, factoryListOrder[i]) << i;
        EXPECT_EQ (entry.category, categoryAtFactoryIndex (i)) << i;
        EXPECT_TRUE (entry.isFactory);
        EXPECT_TRUE (entry.xmlText.startsWith ("<QuorvalePreset") && entry.xmlText.endsWith ("</QuorvalePreset>\r\n"));
        EXPECT_EQ (entry.file, juce::File{});
    }

    // A rescan rebuilds rather than appends.
    manager().scanPresets();
    EXPECT_EQ (listedNames(), factoryListOrder);
}

// Each category's user presets come after all its factory ones, even one named like a factory
// preset, and are sorted by name ignoring case. Two user Ambient entries move Drums from 12–21 to
// 14–23, so apple is 24 and Zebra 25. Vocal's factory presets then sit at 26–32, Zz Last Vocal is
// 33, and Live starts at 34.
TEST_F (PresetListTest, UserPresetsFollowTheirCategorysFactoryPresetsByName)
{
    writeUserPreset ("a.qvlp", "Aardvark", "Ambient");
    writeUserPreset ("b.qvlp", "Breathing Soil", "Ambient");
    writeUserPreset ("c.qvlp", "Zebra", "Drums");
    writeUserPreset ("d.qvlp", "apple", "Drums");
    writeUserPreset ("e.qvlp", "Zz Last Vocal", "Vocal");
    manager().scanPresets();

    ASSERT_EQ (manager().presets.size(), 55);
    EXPECT_EQ (manager().presets[11].name, "Underground River");
    EXPECT_EQ (indexOfUserPreset ("Aardvark"), 12);
    EXPECT_EQ (indexOfUserPreset ("Breathing Soil"), 13);
    EXPECT_EQ (manager().presets[0].name, "Breathing Soil");
    EXPECT_TRUE (manager().presets[0].isFactory);
    EXPECT_EQ (manager().presets[23].name, "Stutter Engine");
    EXPECT_EQ (indexOfUserPreset ("apple"), 24);
    EXPECT_EQ (indexOfUserPreset ("Zebra"), 25);
    EXPECT_EQ (indexOfUserPreset ("Zz Last Vocal"), 33);
    EXPECT_EQ (manager().presets[34].name, "Cut Up Artist");

    // A user entry holds its file rather than XML text.
    const auto& user = manager().presets.getReference (12);
    EXPECT_FALSE (user.isFactory);
    EXPECT_TRUE (user.xmlText.isEmpty());
    EXPECT_EQ (user.file, folder.getChildFile ("a.qvlp"));
}

// Broken's factory presets stay at 44–49 and Aaa Broken follows at 50. The five entries with
// unknown categories then fill 51–55 by name alone, whatever their category, with lowercase alpha
// first.
TEST_F (PresetListTest, UnknownCategoriesFormOneGroupAfterBrokenOrderedByNameAlone)
{
    writeUserPreset ("1.qvlp", "Delta", "Zed");
    writeUserPreset ("2.qvlp", "alpha", "ambient");
    writeUserPreset ("3.qvlp", "Charlie", "");
    writeUserPreset ("4.qvlp", "Bravo", "Misc");
    writeUserPreset ("5.qvlp", "Echo", "Alpha");
    writeUserPreset ("6.qvlp", "Aaa Broken", "Broken");
    manager().scanPresets();

    ASSERT_EQ (manager().presets.size(), 56);
    EXPECT_EQ (manager().presets[49].name, "Wrong Speed Bloom");
    EXPECT_EQ (indexOfUserPreset ("Aaa Broken"), 50);

    const juce::StringArray tail{"alpha", "Bravo", "Charlie", "Delta", "Echo"};
    for (int i = 0; i < tail.size(); ++i)
        EXPECT_EQ (manager().presets[51 + i].name, tail[i]);
    EXPECT_EQ (manager().presets[51].category, "ambient");
    EXPECT_EQ (manager().presets[53].category, "");
}

// A missing name falls back to the file name without its extension, and a missing category falls
// back to Texture.
TEST_F (PresetListTest, MissingNameAndCategoryTakeTheirDefaults)
{
    writeUserPreset ("Nameless Thing.qvlp", nullptr, "Live");
    writeUserPreset ("whatever.qvlp", "No Category", nullptr);
    manager().scanPresets();

    // Live's factory presets are at 29–35, so Nameless Thing lands at 36 and pushes Texture's
    // factory presets to 37–44.
    const auto nameless = indexOfUserPreset ("Nameless Thing");
    EXPECT_EQ (nameless, 36); // after the seven factory Live presets
    EXPECT_EQ (manager().presets[nameless].category, "Live");

    const auto uncategorised = indexOfUserPreset ("No Category");
    EXPECT_EQ (uncategorised, 37 + 8); // after the factory Texture presets, which moved down by one
    EXPECT_EQ (manager().presets[uncategorised].category, "Texture");
    EXPECT_EQ (manager().presets[uncategorised + 1].name, "Collapsed Tape");
}

// Only .qvlp files directly in the folder whose root reads as the preset root, in any letter case,
// are listed, whatever formatVersion they claim. Backup, temporary, truncated, empty, wrong-root,
// nested and directory entries are skipped, leaving 50 + 4.
TEST_F (PresetListTest, OnlyReadablePresetFilesDirectlyInTheFolderAreListed)
{
    writeUserPreset ("Kept.qvlp", "Kept", "Ambient");
    writeUserPreset ("Night.qvlp.bak", "Night Backup", "Ambient");
    writeUserPreset ("Night.qvlp.tmp", "Night Temporary", "Ambient");
    writeUserFile ("Broken.qvlp", "<QuorvalePreset name=\"Half\" category=\"Ambient\"><PARAM id=\"mix\"");
    writeUserFile ("Other.qvlp", "<OtherRoot name=\"Other\" category=\"Ambient\"/>");
    writeUserFile ("Empty.qvlp", "");
    writeUserFile ("lower.qvlp", "<quorvalepreset name=\"Lower Case Root\" category=\"Ambient\"/>");
    writeUserFile ("upper.qvlp", "<QUORVALEPRESET name=\"Upper Case Root\" category=\"Ambient\"/>");
    writeUserFile ("old.qvlp", "<QuorvalePreset formatVersion=\"7\" name=\"Odd Version\" category=\"Ambient\"/>");
    folder.getChildFile ("Sub").createDirectory();
    folder.getChildFile ("Sub/Deep.qvlp")
        .replaceWithText ("<QuorvalePreset name=\"Deep\" category=\"Ambient\"><PARAM id=\"mix\" value=\"1\"/>"
                          "</QuorvalePreset>");
    folder.getChildFile ("Folder.qvlp").createDirectory();
    manager().scanPresets();

    juce::StringArray userNames;
    for (const auto& entry : manager().presets)
        if (!entry.isFactory)
            userNames.add (entry.name);

    EXPECT_EQ (manager().presets.size(), 54);
    // All four are Ambient, so they appear in name order.
    EXPECT_EQ (userNames, juce::StringArray ({"Kept", "Lower Case Root", "Odd Version", "Upper Case Root"}));
}

// Entries with the same name and category are not merged. Vocal's factory presets occupy 22–28, so
// both Twins sit at 29 and 30, each with its own file.
TEST_F (PresetListTest, UserPresetsWithTheSameNameAndCategoryAreAllListed)
{
    writeUserPreset ("one.qvlp", "Twin", "Vocal");
    writeUserPreset ("two.qvlp", "Twin", "Vocal");
    manager().scanPresets();

    EXPECT_EQ (manager().presets[29].name, "Twin");
    EXPECT_EQ (manager().presets[30].name, "Twin");
    EXPECT_NE (manager().presets[29].file, manager().presets[30].file);
}

// When the folder path names a plain file, the scan finds no user presets and still yields the
// factory list.
TEST_F (PresetListTest, AFolderPathThatIsAFileYieldsTheFactoryList)
{
    folder.getParentDirectory().createDirectory();
    folder.replaceWithText ("not a folder");
    manager().scanPresets();
    EXPECT_EQ (listedNames(), factoryListOrder);
}
