/*
 * Checks the static algorithm table against the parameter layout. Each row must match its
 * algorithm choice name, use parameters found in the specs exactly once across all rows and within
 * their ranges, drift or stay fixed as listed, and carry tempo sync only where expected. findSpec
 * turns an id into its ParameterSpec through findSpecRow, giving null for an unknown id so that
 * tests can report it. The sync beat table is rebuilt from the sync choice names, and the
 * description and tooltip texts must convert to juce::String as UTF-8.
 */
#include "engine/AlgorithmTable.h"
#include "engine/ParameterLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace
{
const ParameterSpec* findSpec (const char* id)
{
    const auto row = findSpecRow (id);
    // findSpecRow gives a negative row for an unknown id, which becomes null here instead of an
    // out-of-range index.
    return row >= 0 ? &parameterSpecs[(size_t) row] : nullptr;
}
} // namespace

TEST (AlgorithmTable, RowsFollowTheAlgorithmChoicesAndUseEveryParameterOnce)
{
    const auto& names = getAlgorithmNames();
    std::set<juce::String> used;

    for (int a = 0; a < numAlgorithmRows; ++a)
    {
        const auto& row = algorithmTable[a];
        EXPECT_EQ (juce::String (row.name), names[a]);
        EXPECT_TRUE (juce::String (row.displayName).startsWith (juce::String (row.name) + " - "));
        // Row 1 has five parameters and every other row has four, so params always has room for
        // five.
        EXPECT_EQ (row.numParams, a == 1 ? 5 : 4) << row.name;

        for (int i = 0; i < 5; ++i)
        {
            const auto& p = row.params[i];
            if (i >= row.numParams)
            {
                // The unused fifth descriptor is empty.
                EXPECT_EQ (p.id, nullptr);
                EXPECT_EQ (p.label, nullptr);
                EXPECT_TRUE (p.tooltip.isEmpty());
                EXPECT_EQ (p.sporeMin, 0.0f);
                EXPECT_EQ (p.sporeMax, 0.0f);
                EXPECT_EQ (p.driftDepth, 0.0f);
                continue;
            }

            const auto* spec = findSpec (p.id);
            // ASSERT ends the test here, because the spec is dereferenced below.
            ASSERT_NE (spec, nullptr) << p.id;
            // insert returns false for an id already seen, so a parameter shared by two rows fails
            // here.
            EXPECT_TRUE (used.insert (p.id).second) << p.id << " appears twice";

            // SPORE never draws outside the parameter's own range.
            EXPECT_LT (p.sporeMin, p.sporeMax) << p.id;
            EXPECT_GE (p.sporeMin, spec->min) << p.id;
            EXPECT_LE (p.sporeMax, spec->max) << p.id;
            // Drift depth must lie between 0 and 0.1 inclusive.
            EXPECT_GE (p.driftDepth, 0.0f);
            EXPECT_LE (p.driftDepth, 0.1f);
            EXPECT_FALSE (juce::String (p.label).isEmpty());
        }
    }

    // Every id was found in the specs and none repeats, so equal counts mean that each spec is
    // used exactly once.
    EXPECT_EQ ((int) used.size(), numParameterSpecs);
}

TEST (AlgorithmTable, OnlySmoothSlicesAndShimmerPitchNeverDrift)
{
    std::set<juce::String> fixed;
    for (const auto& row : algorithmTable)
        for (int i = 0; i < row.numParams; ++i)
            if (!(row.params[i].driftDepth > 0.0f))
                fixed.insert (row.params[i].id);

    EXPECT_EQ (fixed, (std::set<juce::String>{"cr_smooth", "bc_slices", "po_pitch"}));
}

TEST (AlgorithmTable, TempoSyncReplacesATimeOrARate)
{
    struct Expected
    {
        int algorithm;
        const char* syncId;
        const char* replaced;
        int mode;
    };

    // Each entry gives the algorithm row, its sync parameter id, the parameter that sync replaces
    // and the sync mode.
    const Expected synced[] = {
        {0, "time_sync", "time", AlgorithmInfo::syncTimeMs},
        {3, "bc_sync", "bc_rate", AlgorithmInfo::syncRateHz}, // the second knob, not the first
        {8, "am_sync", "am_rate", AlgorithmInfo::syncRateHz},
        {9, "gh_sync", "gh_delay", AlgorithmInfo::syncTimeMs},
        {10, "sl_sync", "sl_rate", AlgorithmInfo::syncRateHz},
    };

    std::set<int> withSync;
    for (const auto& e : synced)
    {
        const auto& row = algorithmTable[e.algorithm];
        withSync.insert (e.algorithm);
        EXPECT_STREQ (row.syncParamId, e.syncId);
        EXPECT_GE (findSyncRow (row.syncParamId), 0);
        ASSERT_GE (row.syncParamIndex, 0);
        // syncParamIndex picks the replaced knob within the row's own params.
        EXPECT_STREQ (row.params[row.syncParamIndex].id, e.replaced);
        EXPECT_EQ (row.syncMode, e.mode);
    }

    // Rows that are not listed must have no sync id, an index of -1 and noSync.
    for (int a = 0; a < numAlgorithmRows; ++a)
    {
        if (withSync.count (a) != 0)
            continue;
        EXPECT_EQ (algorithmTable[a].syncParamId, nullptr) << a;
        EXPECT_EQ (algorithmTable[a].syncParamIndex, -1) << a;
        EXPECT_EQ (algorithmTable[a].syncMode, AlgorithmInfo::noSync) << a;
    }
}

TEST (AlgorithmTable, SyncBeatsFollowTheNoteValueOfEachChoice)
{
    const auto& choices = getSyncChoiceNames();
    ASSERT_EQ (choices.size(), numSyncChoices);
    // Choice 0 stands for no note value and maps to zero beats.
    EXPECT_EQ (syncBeats[0], 0.0);

    for (int i = 1; i < numSyncChoices; ++i)
    {
        // "1/n" lasts 4/n beats, "D" 1.5 times that, "T" two thirds of it.
        auto name = choices[i];
        auto factor = 1.0;
        if (name.endsWith ("D"))
            factor = 1.5;
        else if (name.endsWith ("T"))
            factor = 2.0 / 3.0;
        // getIntValue reads the leading digits after the slash, so a name such as "1/8D" gives 8
        // and 4 / 8 × 1.5 = 0.75 beats.
        const auto denominator = name.fromFirstOccurrenceOf ("/", false, false).getIntValue();
        EXPECT_DOUBLE_EQ (syncBeats[i], 4.0 / denominator * factor) << name;
    }

    // Two entries are compared exactly here, not within the DOUBLE_EQ tolerance used in the loop.
    EXPECT_EQ (syncBeats[4], 4.0 / 3.0);
    EXPECT_EQ (syncBeats[13], 1.0 / 6.0);
}

// The Japanese texts must reach juce::String as UTF-8: read as ASCII they
// would turn into mojibake three times as long.
TEST (AlgorithmTable, JapaneseTextsBecomeProperJuceStrings)
{
    const juce::String description = algorithmTable[0].description;
    // The expected prefix is built from UTF-8 bytes through CharPointer_UTF8, so it matches only
    // if the table's text was read the same way.
    EXPECT_TRUE (description.startsWith (juce::String (juce::CharPointer_UTF8 (
        "\xe3\x83\x90\xe3\x83\xaa\xe3\x82\xb9\xe3\x83\x94\xe3\x83\xbc\xe3\x83\x89\xe3\x83\xbb"))));
    EXPECT_EQ (description[0], (juce::juce_wchar) 0x30d0); // KATAKANA LETTER BA
    // The length counts characters, not bytes.
    EXPECT_EQ (description.length(), 35);

    const juce::String tooltip = algorithmTable[1].params[3].tooltip;
    EXPECT_TRUE (tooltip.contains ("SCALE"));
    EXPECT_EQ (tooltip.length(), 26);
    EXPECT_EQ (tooltip[0], (juce::juce_wchar) 0x30b0); // KATAKANA LETTER GU

    for (const auto& row : algorithmTable)
    {
        const auto text = row.description.toString();
        EXPECT_TRUE (text.isNotEmpty()) << row.name;
        // Converting back to UTF-8 must give the stored bytes unchanged.
        EXPECT_STREQ (text.toRawUTF8(), row.description.utf8);
        for (int i = 0; i < row.numParams; ++i)
        {
            const auto tip = row.params[i].tooltip.toString();
            EXPECT_TRUE (tip.isNotEmpty()) << row.params[i].id;
            EXPECT_STREQ (tip.toRawUTF8(), row.params[i].tooltip.utf8);
            // Text that is not plain ASCII takes more than one UTF-8 byte per character, so a
            // tooltip decoded as UTF-8 has fewer characters than bytes. Read byte by byte, the two
            // counts would be equal.
            EXPECT_LT (tip.length(), (int) std::strlen (row.params[i].tooltip.utf8)) << "not read as UTF-8";
        }
    }
}
