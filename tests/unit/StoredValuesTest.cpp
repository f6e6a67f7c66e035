// How values stored as text in host states and preset files are read: one
// rule for what is not a number, one for duplicates, the same on every path,
// so that loading, saving and loading again gives identical values.
#include "EditorTestSupport.h"
#include "PresetTestSupport.h"
#include "engine/NumberText.h"

using namespace testing_support;

namespace
{
std::map<juce::String, float> parameterValues (QuorvaleFXProcessor& processor)
{
    std::map<juce::String, float> values;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->getParameterID()] = getParameter (processor, ranged->getParameterID());
    return values;
}

const auto longDigits = juce::String::repeatedString ("1", NumberText::maxLength + 1);

// Value text, what a state reads from it, and whether a preset skips it.
struct ValueCase
{
    juce::String text;
    float inState; // "mix" after loading it (0..1, clamped by the parameter)
    bool presetSkips;
};

const ValueCase valueCases[] = {
    {"0.25", 0.25f, false},
    {"  0.75  ", 0.75f, false},
    {"2.5e-1", 0.25f, false},
    {"abc", 0.0f, false}, // no leading number: 0, as JUCE reads it
    {"", 0.0f, false},
    {"nan", 0.0f, true},
    {"-NaN", 0.0f, true},
    {"inf", 0.0f, true},
    {"-Infinity", 0.0f, true},
    {"1e99999999999", 0.0f, true}, // an exponent no real value has
    {"1e-99999999999", 0.0f, true},
    {longDigits, 0.0f, true},
    {"1e300", 1.0f, true}, // finite, beyond single precision
    {"-1e300", 0.0f, true},
};
} // namespace

TEST (StoredValues, NumberTextReadsRealValuesAsJuceDoes)
{
    for (const auto* text : {"0", "0.35", "-12.0", "420.0", "0.300000011920929", "1.0e-06", "3.4028234663852886e38",
                             "1e0004", "  7", "5abc", "-inf", "1.2.3"})
        EXPECT_EQ (NumberText::read (text).value_or (-99.0), juce::String (text).getDoubleValue()) << text;

    for (const auto* text : {"1e99999", "1e-00099999", "1.5E+12345"})
        EXPECT_FALSE (NumberText::read (text).has_value()) << text;
    EXPECT_FALSE (NumberText::read (longDigits).has_value());

    // var's own switch reading, without its overflow on hostile digits.
    const std::pair<const char*, bool> switches[] = {{"1", true},           {"0", false},          {"true", true},
                                                     {" Yes ", true},       {"abc", false},        {"-1", true},
                                                     {"-2147483648", true}, {"4294967296", false}, {"", false}};
    for (const auto& [text, expected] : switches)
        EXPECT_EQ (NumberText::readSwitch (juce::var (juce::String (text))), expected) << text;
    EXPECT_TRUE (NumberText::readSwitch (true));
}

TEST (StoredValues, StateValuesThatAreNoNumberReadAsZeroAndAreSavedAsNumbers)
{
    for (const auto& c : valueCases)
    {
        SCOPED_TRACE (c.text);
        QuorvaleFXProcessor processor;
        setParameter (processor, "mix", 0.6f);
        loadState (processor, binaryXmlChunk ("<PARAMS stateVersion=\"2\"><PARAM id=\"mix\" value=\"" + c.text +
                                              "\"/><PARAM id=\"hpf\" value=\"" + c.text + "\"/></PARAMS>"));

        EXPECT_FLOAT_EQ (getParameter (processor, "mix"), c.inState);
        // hpf's range (20 to 5000) lies above every value here but the
        // largest, which passes its top.
        EXPECT_FLOAT_EQ (getParameter (processor, "hpf"), c.inState >= 1.0f ? 5000.0f : 20.0f);

        // Saved again, every value is a number that reads back the same.
        const auto saved = saveState (processor);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        for (const auto* param : xml->getChildIterator())
        {
            const auto stored = NumberText::read (param->getStringAttribute ("value"));
            ASSERT_TRUE (stored.has_value() && std::isfinite (*stored)) << param->getStringAttribute ("value");
        }
    }
}

TEST (StoredValues, LegacyAlgorithmIsRangeCheckedBeforeAnyConversion)
{
    // "0.9" truncates to 0 for the migration, while the choice parameter rounds it to 1.
    const std::tuple<const char*, bool, float> cases[] = {
        {"3", true, 3.0f},     {"0.9", false, 1.0f},  {"nan", false, 0.0f},   {"inf", false, 0.0f},
        {"1e10", true, 10.0f}, {"-1e10", true, 0.0f}, {"1e300", true, 10.0f}, {"1e99999999999", false, 0.0f},
    };

    for (const auto& [text, resetsFilters, algorithm] : cases)
    {
        SCOPED_TRACE (text);
        QuorvaleFXProcessor processor;
        loadState (processor, binaryXmlChunk (juce::String ("<PARAMS><PARAM id=\"algorithm\" value=\"") + text +
                                              "\"/><PARAM id=\"hpf\" value=\"400\"/></PARAMS>"));
        EXPECT_NEAR (getParameter (processor, "hpf"), resetsFilters ? 20.0f : 400.0f, 1.0e-3f);
        EXPECT_EQ (getParameter (processor, "algorithm"), algorithm);
        EXPECT_EQ ((int) processor.apvts.state["stateVersion"], 2);
    }
}

TEST (StoredValues, StoredScaleThatIsNoFiniteNumberCountsAsAbsent)
{
    const std::tuple<juce::String, bool, int> cases[] = {
        {"1.5", true, 1350},      {"nan", false, 900},   {"-inf", false, 900}, {"1e99999999999", false, 900},
        {longDigits, false, 900}, {"1e300", true, 1800}, {"abc", true, 720}, // reads 0, clamped
    };

    for (const auto& [text, kept, width] : cases)
    {
        SCOPED_TRACE (text);
        QuorvaleFXProcessor processor;
        loadState (processor,
                   binaryXmlChunk ("<PARAMS stateVersion=\"2\" uiScale=\"" + text +
                                   "\" wetOnlyLock=\"-2147483648\"><PARAM id=\"mix\" value=\"0.5\"/></PARAMS>"));
        EXPECT_EQ (processor.apvts.state.hasProperty ("uiScale"), kept);
        EXPECT_TRUE ((bool) processor.apvts.state["wetOnlyLock"]);
        EXPECT_FLOAT_EQ (getParameter (processor, "mix"), 0.5f);

        const editor_testing::OpenEditor open (processor);
        EXPECT_EQ (open.editor->getWidth(), width);
    }
}

TEST (StoredValues, DuplicateIdsInAStateLetTheLastOneWinOnEveryPath)
{
    // A legacy state: the migration reads "algorithm", the keep-current step
    // looks for "drift", JUCE installs the values; all must agree.
    const auto chunk = binaryXmlChunk (R"(<PARAMS><PARAM id="algorithm" value="0"/><PARAM id="mix" value="0.2"/>)"
                                       R"(<PARAM id="hpf" value="400"/><PARAM id="algorithm" value="3"/>)"
                                       R"(<PARAM id="mix" value="0.7"/><OTHER id="mix" value="0.9"/></PARAMS>)");

    QuorvaleFXProcessor first;
    setParameter (first, "drift", 0.4f);
    loadState (first, chunk);
    EXPECT_EQ (getParameter (first, "algorithm"), 3.0f);
    EXPECT_NEAR (getParameter (first, "hpf"), 20.0f, 1.0e-3f); // migrated: the last "algorithm" is 3
    EXPECT_FLOAT_EQ (getParameter (first, "mix"), 0.9f);       // the last child with that id, of any type
    EXPECT_FLOAT_EQ (getParameter (first, "drift"), 0.4f);

    int mixChildren = 0;
    for (const auto& child : first.apvts.state)
        mixChildren += child["id"].toString() == "mix" ? 1 : 0;
    EXPECT_EQ (mixChildren, 1);

    // Load, save, load: identical values.
    QuorvaleFXProcessor second;
    loadState (second, saveState (first));
    EXPECT_EQ (parameterValues (second), parameterValues (first));
    EXPECT_EQ (saveState (second), saveState (first));
}

class StoredPresetValuesTest : public preset_testing::UserPresetFolderTest
{
};

TEST_F (StoredPresetValuesTest, PresetValuesThatAreNoNumberAreSkipped)
{
    for (const auto& c : valueCases)
    {
        SCOPED_TRACE (c.text);
        const auto root =
            juce::parseXML ("<QuorvalePreset name=\"V\"><PARAM id=\"mix\" value=\"0.5\"/><PARAM id=\"mix\" value=\"" +
                            c.text + "\"/></QuorvalePreset>");
        ASSERT_NE (root, nullptr);
        manager().applyPresetXml (*root);
        // A value a preset does not skip reads as it does in a state; a
        // skipped one leaves the earlier PARAM's value.
        EXPECT_FLOAT_EQ (value ("mix"), c.presetSkips ? 0.5f : c.inState);
    }
}

TEST_F (StoredPresetValuesTest, DuplicateIdsInAPresetLoadSaveAndLoadIdentically)
{
    writeUserFile ("Twice.qvlp", R"(<QuorvalePreset name="Twice" category="Live">)"
                                 R"(<PARAM id="mix" value="0.2"/><PARAM id="feedback" value="0.5"/>)"
                                 R"(<PARAM id="mix" value="0.7"/><PARAM id="no_such" value="1"/>)"
                                 R"(<PARAM id="no_such" value="2"/></QuorvalePreset>)");
    manager().scanPresets();
    manager().loadPreset (indexOfUserPreset ("Twice"));
    EXPECT_FLOAT_EQ (value ("mix"), 0.7f);
    const auto loaded = snapshot();

    ASSERT_TRUE (manager().savePreset ("Twice Again", "Live"));
    const auto saved = juce::parseXML (folder.getChildFile ("Live_Twice Again.qvlp"));
    ASSERT_NE (saved, nullptr);
    juce::StringArray ids;
    for (const auto* param : saved->getChildIterator())
        ids.add (param->getStringAttribute ("id"));
    auto distinct = ids;
    distinct.removeDuplicates (false);
    EXPECT_EQ (distinct.size(), ids.size());
    EXPECT_TRUE (ids.contains ("no_such"));

    set ("mix", 0.1f);
    manager().loadPreset (indexOfUserPreset ("Twice Again"));
    EXPECT_EQ (snapshot(), loaded);
}
