/*
 * Tests how the preset manager loads presets: factory entries by index, user files read again from
 * disk at load time, and raw XML passed to applyPresetXml. Each test checks the resulting
 * parameter values, the state tree's properties and the name and index the manager reports as
 * current. A load resets every parameter the preset does not list to its default. It drops the
 * uiScale property and keeps wet_only only while the wetOnlyLock property is true. Stepping wraps
 * at both ends of the list, and the current index follows the list entry that was loaded, through
 * rescans and A/B toggles.
 */
#include "PresetTestSupport.h"
#include "presets/FactoryBank.h"
#include "presets/PresetDocument.h"

using preset_testing::frozenPondIndex;
// Empty subclass of the shared user-preset folder fixture, giving these tests their own suite
// name.
class PresetLoadingTest : public preset_testing::UserPresetFolderTest
{
};

namespace
{
// The nine parameters Frozen Pond lists; after loading it, every other parameter is expected back
// at its default.
const std::map<juce::String, float> frozenPondValues{
    {"algorithm", 1.0f},    {"glut_pos", 0.3f}, {"glut_size", 420.0f}, {"glut_density", 8.0f}, {"glut_pitch", 0.0f},
    {"glut_jitter", 0.15f}, {"mix", 0.7f},      {"width", 0.85f},      {"lpf", 9000.0f}};
} // namespace

TEST_F (PresetLoadingTest, FrozenPondSetsItsNineValuesAndResetsEverythingElse)
{
    // Move parameters away from their defaults, some listed by the preset and some not.
    for (const auto& [id, v] : std::initializer_list<std::pair<const char*, float>>{{"mix", 0.05f},
                                                                                    {"wet_only", 1.0f},
                                                                                    {"hpf", 800.0f},
                                                                                    {"time", 1500.0f},
                                                                                    {"algorithm_b", 8.0f},
                                                                                    {"po_decay_b", 0.1f},
                                                                                    {"glut_pitch", 5.0f},
                                                                                    {"scale", 2.0f},
                                                                                    {"sl_sync_b", 4.0f},
                                                                                    {"out_gain", -6.0f}})
        set (id, v);
    // A non-parameter property of the state tree, set only to check that loading a preset removes
    // it.
    processor->apvts.state.setProperty ("uiScale", 1.5, nullptr);

    manager().loadPreset (frozenPondIndex);

    // snapshot() covers every parameter, so each id must match either its listed preset value or
    // its default; none may keep the value set above.
    for (const auto& [id, v] : snapshot())
    {
        const auto listed = frozenPondValues.find (id);
        // The listed value goes through expectedAfterSetting, so the comparison is with what
        // setting that value yields rather than the raw number.
        const auto expected =
            listed != frozenPondValues.end() ? expectedAfterSetting (id, listed->second) : defaultOf (id);
        EXPECT_FLOAT_EQ (v, expected) << id;
    }

    const auto& state = processor->apvts.state;
    EXPECT_EQ (state.getProperty ("presetName").toString(), "Frozen Pond");
    EXPECT_EQ ((int) state.getProperty ("stateVersion"), 2);
    EXPECT_FALSE (state.hasProperty ("uiScale"));
    // The fallback of true means this passes only if wetOnlyLock is present and false; a removed
    // property would read as true.
    EXPECT_FALSE ((bool) state.getProperty ("wetOnlyLock", true));
    EXPECT_EQ (manager().getCurrentPresetName(), "Frozen Pond");
    EXPECT_EQ (manager().getCurrentPresetIndex(), frozenPondIndex);
}

TEST_F (PresetLoadingTest, EveryFactoryPresetLoadsItsStoredValues)
{
    // Loads every entry in list order, so each preset starts from whatever the previous one left
    // behind.
    for (int index = 0; index < manager().presets.size(); ++index)
    {
        const auto entry = manager().presets[index];
        SCOPED_TRACE (entry.name);
        manager().loadPreset (index);

        // Each entry's stored XML text is parsed again and each child's value is compared, so the
        // test depends on no hand-written table.
        const auto root = juce::parseXML (entry.xmlText);
        ASSERT_NE (root, nullptr);
        for (const auto* param : root->getChildIterator())
        {
            const auto id = param->getStringAttribute ("id");
            EXPECT_FLOAT_EQ (value (id), expectedAfterSetting (id, param->getStringAttribute ("value").getFloatValue()))
                << id;
        }
        EXPECT_EQ (manager().getCurrentPresetIndex(), index);
    }
}

TEST_F (PresetLoadingTest, WetOnlyLockKeepsWetOnlyAcrossLoads)
{
    for (const bool locked : {false, true})
    {
        SCOPED_TRACE (locked ? "locked" : "unlocked");
        set ("wet_only", 1.0f);
        processor->apvts.state.setProperty ("wetOnlyLock", locked, nullptr);

        // Two loads in a row per lock state: the lock must hold across more than one load.
        for (const auto index : {frozenPondIndex, 44})
        {
            manager().loadPreset (index);
            // Unlocked, loading puts wet_only back to 0; locked, it stays at the 1 set above.
            EXPECT_EQ (value ("wet_only"), locked ? 1.0f : 0.0f);
            EXPECT_EQ ((bool) processor->apvts.state.getProperty ("wetOnlyLock"), locked);
        }
    }
}

TEST_F (PresetLoadingTest, NamelessUserPresetReportsInit)
{
    // A file written without a name: the entry is found by "Untitled", the file's stem.
    writeUserPreset ("Untitled.qvlp", nullptr, "Ambient", R"(<PARAM id="mix" value="0.9"/>)");
    manager().scanPresets();
    const auto index = indexOfUserPreset ("Untitled");
    ASSERT_GE (index, 0);

    manager().loadPreset (index);

    EXPECT_FLOAT_EQ (value ("mix"), 0.9f);
    // The state keeps presetName, but empty; the manager then reports "Init" and no current index.
    EXPECT_TRUE (processor->apvts.state.hasProperty ("presetName"));
    EXPECT_EQ (processor->apvts.state.getProperty ("presetName").toString(), "");
    EXPECT_EQ (manager().getCurrentPresetName(), "Init");
    EXPECT_EQ (manager().getCurrentPresetIndex(), -1);
}

TEST_F (PresetLoadingTest, LastLoadedNameStandsInForAnEmptyStoredName)
{
    manager().loadPreset (frozenPondIndex);
    processor->apvts.state.removeProperty ("presetName", nullptr);
    // With presetName removed from the state, the manager still reports the last name it loaded.
    EXPECT_EQ (manager().getCurrentPresetName(), "Frozen Pond");
}

TEST_F (PresetLoadingTest, UserPresetIsReadFromDiskWhenLoaded)
{
    const auto file = writeUserPreset ("Mine.qvlp", "Mine", "Live", R"(<PARAM id="mix" value="0.2"/>)");
    manager().scanPresets();
    const auto index = indexOfUserPreset ("Mine");

    // Rewritten after the scan: loading gives 0.6, not the 0.2 the scan saw, so the file is read
    // at load time.
    writeUserPreset ("Mine.qvlp", "Mine", "Live", R"(<PARAM id="mix" value="0.6"/>)");
    manager().loadPreset (index);
    EXPECT_FLOAT_EQ (value ("mix"), 0.6f);

    // A file gone since the scan, an unreadable one and an index outside the list change nothing.
    set ("mix", 0.1f);
    // Each of the four loads below must fail without touching "mix", which stays at 0.1.
    file.deleteFile();
    manager().loadPreset (index);
    // Cut-off XML that cannot be parsed.
    writeUserFile ("Mine.qvlp", "<QuorvalePreset name=\"Mine\"><PARAM id=\"mix\"");
    manager().loadPreset (index);
    // Indices -1 and size() are both outside the list.
    manager().loadPreset (-1);
    manager().loadPreset (manager().presets.size());
    EXPECT_FLOAT_EQ (value ("mix"), 0.1f);
    // The failed loads also leave the current name at the last successful load.
    EXPECT_EQ (manager().getCurrentPresetName(), "Mine");
}

TEST_F (PresetLoadingTest, DocumentsAreReadLeniently)
{
    // Lowercase root tag, an unknown formatVersion, a duplicate id, a missing value, an empty id,
    // an unknown id, an out-of-range value, a nested element, a foreign tag and stray text, all in
    // one document.
    const auto root = juce::parseXML (R"(<quorvalepreset formatVersion="7" name="Lenient">
        <PARAM id="mix" value="0.2"/>
        <PARAM id="mix" value="0.6"/>
        <param id="feedback" value="0.5"/>
        <PARAM id="width"/>
        <PARAM value="0.9"/>
        <PARAM id="" value="0.9"/>
        <PARAM id="no_such_param" value="3"/>
        <PARAM id="hpf" value="99999"/>
        <Group><PARAM id="drift" value="0.9"/></Group>
        <Other id="reso" value="1.2"/>
        text
      </quorvalepreset>)");
    ASSERT_NE (root, nullptr);

    manager().applyPresetXml (*root);

    EXPECT_FLOAT_EQ (value ("mix"), 0.6f);      // the later element wins
    EXPECT_FLOAT_EQ (value ("feedback"), 0.5f); // tag case does not matter
    EXPECT_FLOAT_EQ (value ("width"), 0.0f);    // a missing value reads as 0
    // 99999 comes back as 5000, the top of hpf's range as this test sees it.
    EXPECT_FLOAT_EQ (value ("hpf"), 5000.0f);   // clamped into range
    // drift sits inside a Group element and reso has the wrong tag; both keep their defaults.
    EXPECT_FLOAT_EQ (value ("drift"), defaultOf ("drift"));
    EXPECT_FLOAT_EQ (value ("reso"), defaultOf ("reso"));
    EXPECT_EQ (manager().getCurrentPresetName(), "Lenient");
}

TEST_F (PresetLoadingTest, NonFiniteValuesNeverReachAParameter)
{
    // Set away from its default so that the skipped "inf" below is seen to leave the default, not
    // this 1000, since the load resets first.
    set ("time", 1000.0f);
    // 1e300 overflows a float and counts as non-finite; width gets 0.25, then a NaN that must not
    // replace it.
    const auto root = juce::parseXML (R"(<QuorvalePreset name="Hand Edited">
        <PARAM id="mix" value="nan"/>
        <PARAM id="time" value="inf"/>
        <PARAM id="feedback" value="-INF"/>
        <PARAM id="glut_size" value="1e300"/>
        <PARAM id="width" value="0.25"/>
        <PARAM id="width" value="NaN"/>
      </QuorvalePreset>)");
    ASSERT_NE (root, nullptr);

    manager().applyPresetXml (*root);

    // Each non-finite element is skipped: the default (or an earlier valid value) stays.
    for (const auto* id : {"mix", "time", "feedback", "glut_size"})
        EXPECT_FLOAT_EQ (value (id), defaultOf (id)) << id;
    EXPECT_FLOAT_EQ (value ("width"), 0.25f);

    // Checks the raw "value" property of every child of the state tree, not only the parameter
    // values.
    for (const auto& param : processor->apvts.state)
        EXPECT_TRUE (std::isfinite ((double) param.getProperty ("value"))) << param.getProperty ("id").toString();
}

TEST_F (PresetLoadingTest, StepPresetWrapsBothWays)
{
    const auto last = manager().presets.size() - 1;
    struct Case
    {
        int start; // -1: nothing loaded yet
        int direction;
        int expected;
    };
    // From nothing loaded (-1), +1 goes to the first entry and -1 to the last; from either end the
    // step wraps to the other end.
    const Case cases[] = {{-1, +1, 0}, {-1, -1, last}, {0, -1, last}, {0, +1, 1}, {last, +1, 0}, {last, -1, last - 1}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + " by " + juce::String (c.direction));
        // A fresh processor per case, so nothing is loaded and the name reads "Init".
        processor = std::make_unique<QuorvaleFXProcessor>();
        EXPECT_EQ (manager().getCurrentPresetName(), "Init");
        if (c.start >= 0)
            manager().loadPreset (c.start);

        manager().stepPreset (c.direction);

        EXPECT_EQ (manager().getCurrentPresetIndex(), c.expected);
        EXPECT_EQ (manager().getCurrentPresetName(), manager().presets[c.expected].name);
    }
}

TEST_F (PresetLoadingTest, AnEntryLoadedFromTheListKeepsItsOwnIndex)
{
    // A user preset with the same name as a factory one; user entries come after factory ones in
    // the list.
    writeUserPreset ("dup.qvlp", "Frozen Pond", "Ambient", R"(<PARAM id="mix" value="0.1"/>)");
    manager().scanPresets();
    const auto userIndex = indexOfUserPreset ("Frozen Pond");
    ASSERT_GT (userIndex, frozenPondIndex);

    // Loaded from the list, by index or by stepping: that entry is current,
    // and stepping goes on from there.
    manager().loadPreset (userIndex);
    EXPECT_FLOAT_EQ (value ("mix"), 0.1f);
    EXPECT_EQ (manager().getCurrentPresetIndex(), userIndex);
    manager().stepPreset (+1);
    EXPECT_EQ (manager().getCurrentPresetIndex(), userIndex + 1);
    manager().stepPreset (-1);
    EXPECT_EQ (manager().getCurrentPresetIndex(), userIndex);

    // It survives a rescan and travels through the A/B store.
    manager().scanPresets();
    EXPECT_EQ (manager().getCurrentPresetIndex(), userIndex);
    // Toggling to the other A/B slot and back, with Frozen Pond loaded in between, returns the
    // user entry's index, not the first entry of that name.
    manager().toggleAB();
    EXPECT_EQ (manager().getCurrentPresetIndex(), userIndex);
    manager().loadPreset (frozenPondIndex);
    EXPECT_EQ (manager().getCurrentPresetIndex(), frozenPondIndex);
    manager().toggleAB();
    EXPECT_EQ (manager().getCurrentPresetIndex(), userIndex);

    // The same name from a host state: the first entry of that name.
    juce::MemoryBlock chunk;
    // A round trip through the host's state keeps only the name, so the index becomes the first
    // entry with that name: the factory one.
    processor->getStateInformation (chunk);
    processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ (manager().getCurrentPresetName(), "Frozen Pond");
    EXPECT_EQ (manager().getCurrentPresetIndex(), frozenPondIndex);

    // Saving under that name makes the saved entry current.
    ASSERT_TRUE (manager().savePreset ("Frozen Pond", "Ambient"));
    // The saved file, not the factory entry of the same name, becomes current.
    EXPECT_EQ (manager().presets[manager().getCurrentPresetIndex()].file,
               folder.getChildFile ("Ambient_Frozen Pond.qvlp"));
}
