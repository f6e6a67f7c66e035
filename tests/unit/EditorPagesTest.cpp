/*
 * Tests that the editor's two pages show the right knobs and bind them to the right parameters.
 * Page 0 shows slot A's algorithm knobs and page 1 slot B's, together with a width knob, the seven
 * global knobs, and blend on page 1 only. Switching pages rebinds the knobs and the sync box to
 * the "_b" parameters, but an algorithm change alone does not. select stands in for host
 * automation and then runs the editor's timer callback, which rebuilds the page. Layout is checked
 * against fixed bounds and a column formula, and knob text against each parameter's display
 * format.
 */
#include "EditorTestSupport.h"

#include "engine/AlgorithmTable.h"

#include <set>

using namespace editor_testing;
using Content = QuorvaleFXEditor::Content;

namespace
{
class EditorPagesTest : public ::testing::Test
{
protected:
    QuorvaleFXProcessor processor;
    OpenEditor open{processor};
    Content& content = open.content();

    // Selects algorithms the way a host automates them: the editor rebuilds
    // the page on its next tick.
    void select (int a, int b)
    {
        testing_support::selectAlgorithms (processor, a, b);
        content.timerCallback();
    }

    void click (juce::Button& button)
    {
        button.triggerClick();
        pumpMessages();
    }

    std::set<int> shownKnobs()
    {
        std::set<int> shown;
        for (int k = 0; k < Content::numKnobs; ++k)
            if (isShownKnob (content.knobs[(size_t) k]))
                shown.insert (k);
        return shown;
    }

    float value (const juce::String& id) { return testing_support::getParameter (processor, id); }
};

// Returns the inclusive run from first to last plus any extra indices; range (47, 53) holds seven
// knobs.
std::set<int> range (int first, int last, std::initializer_list<int> more = {})
{
    std::set<int> result (more);
    for (int k = first; k <= last; ++k)
        result.insert (k);
    return result;
}

// The seven global knobs are on every page.
const std::set<int> globalKnobs = range (47, 53);
} // namespace

TEST_F (EditorPagesTest, EachAlgorithmShowsItsKnobsAndItsSyncChoice)
{
    struct Case
    {
        int algorithm;
        int firstKnob, lastKnob;
        const char* syncId;
    };

    // Each algorithm owns a contiguous run of knob indices, from 0–3 for algorithm 0 to 41–44 for
    // algorithm 10; a null syncId means that algorithm shows no sync box.
    const Case cases[] = {
        {0, 0, 3, "time_sync"}, {1, 4, 8, nullptr},     {2, 9, 12, nullptr},     {3, 13, 16, "bc_sync"},
        {4, 17, 20, nullptr},   {5, 21, 24, nullptr},   {6, 25, 28, nullptr},    {7, 29, 32, nullptr},
        {8, 33, 36, "am_sync"}, {9, 37, 40, "gh_sync"}, {10, 41, 44, "sl_sync"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (algorithmTable[c.algorithm].name);
        // Slot B is set to 1, so its button reads "B: GLUT".
        select (c.algorithm, 1);

        // The expected set is the algorithm's run, the width knob and the globals; algorithm 3,
        // for example, shows 13–16, widthKnob and 47–53.
        auto expected = range (c.firstKnob, c.lastKnob, {Content::widthKnob});
        expected.insert (globalKnobs.begin(), globalKnobs.end());
        EXPECT_EQ (shownKnobs(), expected);
        EXPECT_EQ (content.slotAButton.getButtonText(), juce::String ("A: ") + algorithmTable[c.algorithm].name);
        EXPECT_EQ (content.slotBButton.getButtonText(), "B: GLUT");
        EXPECT_EQ (content.visualizerView.descriptionText, algorithmTable[c.algorithm].description.toString());

        const auto knobsOfAlgorithm = content.getKnobsForAlgorithm (c.algorithm);
        // getKnobsForAlgorithm must return the knobs in table order, with ids and captions
        // matching param by param.
        ASSERT_EQ ((int) knobsOfAlgorithm.size(), algorithmTable[c.algorithm].numParams);
        for (int i = 0; i < (int) knobsOfAlgorithm.size(); ++i)
        {
            EXPECT_STREQ (knobsOfAlgorithm[(size_t) i]->paramId, algorithmTable[c.algorithm].params[i].id);
            EXPECT_EQ (knobsOfAlgorithm[(size_t) i]->caption.getText(), algorithmTable[c.algorithm].params[i].label);
        }

        EXPECT_EQ (content.syncBox.isVisible(), c.syncId != nullptr);
        EXPECT_EQ (content.syncLabel.isVisible(), c.syncId != nullptr);
        if (c.syncId != nullptr)
        {
            // Combo IDs run one above the choice index, so ID 6 stores 5; on page 0 only slot A's
            // sync parameter moves.
            content.syncBox.setSelectedId (6, juce::sendNotificationSync); // "1/4"
            EXPECT_EQ (value (c.syncId), 5.0f);
            EXPECT_EQ (value (juce::String (c.syncId) + "_b"), 0.0f);
        }
    }
}

TEST_F (EditorPagesTest, PageBRebindsTheSlotKnobsToSlotBParameters)
{
    select (1, 1); // GLUT in both slots
    // Knob 4 is the first of GLUT's run (4–8) and is bound to glut_pos on page 0.
    auto& position = content.knobs[4];
    auto& width = content.knobs[Content::widthKnob];
    auto& blend = content.knobs[Content::blendKnob];
    ASSERT_STREQ (position.paramId, "glut_pos");

    EXPECT_FALSE (isShownKnob (blend));
    click (content.slotBButton);
    ASSERT_EQ (content.page, 1);
    EXPECT_TRUE (content.slotBButton.getToggleState());
    EXPECT_FALSE (content.slotAButton.getToggleState());
    EXPECT_TRUE (content.algorithmBoxB.isVisible());
    EXPECT_FALSE (content.algorithmBox.isVisible());
    EXPECT_TRUE (isShownKnob (blend));

    const auto slotAPosition = value ("glut_pos");
    const auto slotAWidth = value ("width");
    // On page 1 the same knob objects write to the "_b" IDs; slot A's values were recorded to
    // prove they stay put.
    position.slider.setValue (0.8, juce::sendNotificationSync);
    width.slider.setValue (0.2, juce::sendNotificationSync);
    blend.slider.setValue (0.6, juce::sendNotificationSync);

    EXPECT_NEAR (value ("glut_pos_b"), 0.8f, 1e-6f);
    EXPECT_NEAR (value ("width_b"), 0.2f, 1e-6f);
    EXPECT_NEAR (value ("mix_b"), 0.6f, 1e-6f);
    EXPECT_EQ (value ("glut_pos"), slotAPosition);
    EXPECT_EQ (value ("width"), slotAWidth);
    // The display shows the value × 100, rounded: 0.8 gives "80".
    EXPECT_EQ (position.slider.getTextFromValue (position.slider.getValue()), "80");

    // Back on slot A's page the same knobs show slot A, in the editor's format.
    click (content.slotAButton);
    EXPECT_DOUBLE_EQ (position.slider.getValue(), (double) slotAPosition);
    // Back on page 0 the knob reads glut_pos again, whose recorded value shows as "50".
    EXPECT_EQ (position.slider.getTextFromValue (position.slider.getValue()), "50");
    EXPECT_FALSE (isShownKnob (blend));

    position.slider.setValue (0.3, juce::sendNotificationSync);
    blend.slider.setValue (0.4, juce::sendNotificationSync); // bound once, to slot B's blend
    EXPECT_NEAR (value ("glut_pos"), 0.3f, 1e-6f);
    EXPECT_NEAR (value ("glut_pos_b"), 0.8f, 1e-6f);
    EXPECT_NEAR (value ("mix_b"), 0.4f, 1e-6f);

    // An algorithm change alone never rebinds: slot A's page stays on slot A.
    select (2, 3);
    auto& start = content.knobs[9];
    start.slider.setValue (0.7, juce::sendNotificationSync);
    EXPECT_NEAR (value ("cr_start"), 0.7f, 1e-6f);
    EXPECT_NE (value ("cr_start_b"), 0.7f);
}

TEST_F (EditorPagesTest, SlotBOffPageShowsOnlyTheGlobalControls)
{
    // -1 turns slot B off; on its page only the globals remain, with no sync box or attachment,
    // spore disabled, and an off message instead of a description.
    select (1, -1);
    click (content.slotBButton);

    EXPECT_EQ (shownKnobs(), globalKnobs);
    EXPECT_EQ (content.slotBButton.getButtonText(), "B: OFF");
    EXPECT_FALSE (content.syncBox.isVisible());
    EXPECT_EQ (content.syncAttachment, nullptr);
    EXPECT_FALSE (content.sporeButton.isEnabled());
    EXPECT_TRUE (content.visualizerView.descriptionText.isEmpty());
    EXPECT_TRUE (content.visualizerView.offText.startsWith ("SLOT B: OFF"));

    // A tick with slot B off hands the visualiser no state record.
    content.timerCallback();
    EXPECT_EQ (content.visualizerView.displayState, nullptr);

    // Choosing an algorithm for slot B brings its knobs and Blend.
    content.algorithmBoxB.setSelectedId (1 + 1 + 3, juce::sendNotificationSync); // BARCODE
    // BARCODE is algorithm 3 in the cases table above, while algorithm_b stores 4 for it.
    EXPECT_EQ (value ("algorithm_b"), 4.0f);
    content.timerCallback();
    // Knobs 45 and 46 appear alongside BARCODE's run 13–16 and the globals 47–53.
    EXPECT_EQ (shownKnobs(), range (13, 16, {45, 46, 47, 48, 49, 50, 51, 52, 53}));
    EXPECT_TRUE (content.sporeButton.isEnabled());
    // The sync box now drives bc_sync_b: ID 2 stores 1, and slot A's bc_sync stays at 0.
    content.syncBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (value ("bc_sync_b"), 1.0f);
    EXPECT_EQ (value ("bc_sync"), 0.0f);
}

TEST_F (EditorPagesTest, LayoutPlacesControlsOnTheDesignGrid)
{
    select (0, -1);
    const std::pair<juce::Component*, juce::Rectangle<int>> placed[] = {
        {&content.titleLabel, {60, 11, 122, 34}},
        {&content.versionLabel, {185, 20, 34, 16}},
        {&content.onButton, {616, 11, 52, 34}},
        {&content.sporeButton, {820, 11, 64, 34}},
        {&content.prevPresetButton, {234, 14, 26, 28}},
        {&content.presetNameButton, {264, 14, 168, 28}},
        {&content.copyButton, {558, 14, 40, 28}},
        {&content.slotBButton, {104, 63, 84, 28}},
        {&content.algorithmBoxB, {200, 63, 300, 28}},
        {&content.syncLabel, {734, 63, 36, 28}},
        {&content.syncBox, {770, 63, 114, 28}},
        {&content.visualizerView, {16, 102, 820, 186}},
        {&content.levelMeter, {844, 102, 40, 186}},
        {&content.engineLabel, {16, 298, 868, 16}},
        {&content.knobs[Content::resoKnob].slider, {188, 480, 78, 106}},
        {&content.scaleLabel, {278, 466, 108, 14}},
        {&content.scaleBox, {278, 484, 108, 26}},
        {&content.outputLabel, {400, 446, 394, 16}},
        {&content.knobs[Content::outGainKnob].caption, {700, 466, 92, 14}},
        {&content.wetOnlyButton, {802, 487, 80, 26}},
        {&content.lockButton, {814, 521, 56, 22}},
    };

    for (const auto& [component, bounds] : placed)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    // Engine columns: 5 of 167, 6 of 138, and on slot B's page with GLUT 7 of 117.
    struct Row
    {
        int a, b, page, knobsInRow, columnWidth;
    };
    // Column width shrinks as knobs are added, so the row keeps its right edge: 16 + 4×175 + 167 =
    // 883, 16 + 5×146 + 138 = 884, 16 + 6×125 + 117 = 883.
    for (const auto& row : {Row{0, -1, 0, 5, 167}, Row{1, -1, 0, 6, 138}, Row{0, 0, 1, 6, 138}, Row{0, 1, 1, 7, 117}})
    {
        select (row.a, row.b);
        content.showPage (row.page);
        // On page 1 the row follows slot B's algorithm with blend after it; width always comes
        // last.
        const auto shown = row.page == 0 ? row.a : row.b;
        auto engine = content.getKnobsForAlgorithm (shown);
        if (row.page == 1)
            engine.push_back (&content.knobs[Content::blendKnob]);
        engine.push_back (&content.knobs[Content::widthKnob]);
        ASSERT_EQ ((int) engine.size(), row.knobsInRow);

        for (int i = 0; i < row.knobsInRow; ++i)
        {
            // Columns start at x 16 with an 8-unit gap; captions sit at y 318 (14 high) above
            // sliders at y 332 (106 high).
            const auto x = 16 + i * (row.columnWidth + 8);
            EXPECT_EQ (engine[(size_t) i]->caption.getBounds(), juce::Rectangle<int> (x, 318, row.columnWidth, 14));
            EXPECT_EQ (engine[(size_t) i]->slider.getBounds(), juce::Rectangle<int> (x, 332, row.columnWidth, 106));
        }
    }
}

TEST_F (EditorPagesTest, KnobsShowValuesInTheEditorsFormats)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };

    const Case cases[] = {
        {"mix", 0.5f, "50"},         {"reso", 0.707f, "71"},   {"cr_speed", -1.5f, "-150"}, {"time", 380.0f, "380"},
        {"out_gain", -3.0f, "-3.0"}, {"bc_slices", 7.0f, "7"}, {"lpf", 12345.4f, "12345"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // The knob is found by paramId rather than by index, so each case holds wherever the knob
        // sits.
        ParamKnob* knob = nullptr;
        for (auto& k : content.knobs)
            if (juce::String (k.paramId) == c.id)
                knob = &k;
        ASSERT_NE (knob, nullptr);

        // Setting the parameter moves the bound slider, whose text follows that parameter's
        // format: reso 0.707 gives "71", out_gain -3 gives "-3.0", and lpf 12345.4 gives "12345".
        testing_support::setParameter (processor, c.id, c.value);
        EXPECT_EQ (knob->slider.getTextFromValue (knob->slider.getValue()), c.text);
    }

    auto& mixKnob = content.knobs[Content::mixKnob];
    // Parsing inverts the formats: "25" on the mix knob gives 0.25, and "-4.5 dB" on in-gain gives
    // -4.5 with the unit accepted.
    EXPECT_DOUBLE_EQ (mixKnob.slider.getValueFromText ("25"), 0.25);
    EXPECT_DOUBLE_EQ (content.knobs[Content::inGainKnob].slider.getValueFromText ("-4.5 dB"), -4.5);
}
