/*
 * Exercises the A/B compare in the preset manager. toggleAB swaps the live parameter state with a
 * stored copy and flips isB, while copyCurrentToOther writes the live state into the store without
 * switching. The tests pin down which parts of the live tree move with each swap. set, value and
 * snapshot come from the fixture, and every call goes through manager().
 */
#include "PresetTestSupport.h"

using preset_testing::frozenPondIndex;
class PresetCompareTest : public preset_testing::UserPresetFolderTest
{
};

TEST_F (PresetCompareTest, ToggleSwapsTheLiveAndStoredSettings)
{
    set ("mix", 0.2f);
    set ("time", 900.0f);
    const auto before = snapshot();
    EXPECT_FALSE (manager().isB);

    // The first toggle leaves the live settings as they were, so both sides start out equal.
    manager().toggleAB();
    EXPECT_TRUE (manager().isB);
    EXPECT_EQ (snapshot(), before);

    set ("mix", 0.9f);
    set ("algorithm_b", 3.0f);
    const auto changed = snapshot();

    manager().toggleAB();
    EXPECT_FALSE (manager().isB);
    EXPECT_EQ (snapshot(), before);

    manager().toggleAB();
    EXPECT_TRUE (manager().isB);
    EXPECT_EQ (snapshot(), changed);
}

TEST_F (PresetCompareTest, CopyThenToggleKeepsTheSettingsAndFlipsB)
{
    set ("mix", 0.4f);
    const auto settings = snapshot();

    manager().copyCurrentToOther();
    EXPECT_FALSE (manager().isB);
    manager().toggleAB();
    EXPECT_TRUE (manager().isB);
    EXPECT_EQ (snapshot(), settings);

    // Copying from B overwrites A's store and leaves B live.
    set ("mix", 0.6f);
    manager().copyCurrentToOther();
    EXPECT_TRUE (manager().isB);
    manager().toggleAB();
    EXPECT_FALSE (manager().isB);
    EXPECT_FLOAT_EQ (value ("mix"), 0.6f);
}

TEST_F (PresetCompareTest, WetOnlyLockHoldsWetOnlyThroughToggles)
{
    for (const bool locked : {false, true})
    {
        SCOPED_TRACE (locked ? "locked" : "unlocked");
        processor = std::make_unique<QuorvaleFXProcessor>();
        // Each pass builds a new processor, so the locked and unlocked runs start from separate
        // states.
        processor->apvts.state.setProperty ("wetOnlyLock", locked, nullptr);

        set ("wet_only", 0.0f);
        manager().toggleAB(); // the store now holds wet_only off
        set ("wet_only", 1.0f);

        manager().toggleAB();
        // When locked, the live wet_only value survives the swap instead of taking the stored off
        // value, and the lock property itself is never swapped.
        EXPECT_EQ (value ("wet_only"), locked ? 1.0f : 0.0f);
        EXPECT_EQ ((bool) processor->apvts.state.getProperty ("wetOnlyLock"), locked);

        manager().toggleAB();
        EXPECT_EQ (value ("wet_only"), 1.0f);
        EXPECT_EQ ((bool) processor->apvts.state.getProperty ("wetOnlyLock"), locked);
    }
}

TEST_F (PresetCompareTest, LoadingBetweenTogglesLeavesTheStore)
{
    manager().loadPreset (0);
    set ("mix", 0.2f);
    manager().toggleAB();
    // Loading a preset while on B replaces only the live state and keeps isB set.
    manager().loadPreset (frozenPondIndex);
    EXPECT_TRUE (manager().isB);

    // The store still holds the settings from before the load, with their preset name.
    manager().toggleAB();
    EXPECT_FLOAT_EQ (value ("mix"), 0.2f);
    EXPECT_EQ (manager().getCurrentPresetName(), "Breathing Soil");
    EXPECT_EQ (manager().getCurrentPresetIndex(), 0);
    EXPECT_FALSE (manager().isB);

    manager().toggleAB();
    EXPECT_FLOAT_EQ (value ("mix"), 0.7f);
    EXPECT_EQ (manager().getCurrentPresetName(), "Frozen Pond");
    EXPECT_EQ (manager().getCurrentPresetIndex(), frozenPondIndex);
}

TEST_F (PresetCompareTest, RootPropertiesTravelWithTheirSettings)
{
    // Root properties such as uiScale are part of what is stored, so a later swap restores both
    // this value and, in the other direction, its absence.
    processor->apvts.state.setProperty ("uiScale", 1.25, nullptr);
    manager().toggleAB();
    processor->apvts.state.setProperty ("uiScale", 2.0, nullptr);
    manager().loadPreset (frozenPondIndex); // drops uiScale from the live state

    manager().toggleAB();
    EXPECT_EQ ((double) processor->apvts.state.getProperty ("uiScale"), 1.25);
    manager().toggleAB();
    EXPECT_FALSE (processor->apvts.state.hasProperty ("uiScale"));
}
