/*
 * Tests that the editor's buttons act on the processor as intended. Clear only sets a request
 * flag, lock stores a state property, spore randomises the shown slot's algorithm parameters
 * within the table's ranges, and the A/B and copy buttons manage the slot label. The preset arrows
 * wrap around the list, and a failed save reports its reason in a note. Each test opens a real
 * editor on a fresh processor. It compares snapshots of every ranged parameter before and after an
 * action to see exactly what changed.
 */
#include "EditorTestSupport.h"

#include "editor/Palette.h"
#include "engine/AlgorithmTable.h"

#include <map>
#include <set>

using namespace editor_testing;
using Content = QuorvaleFXEditor::Content;

namespace
{
class EditorActionsTest : public ::testing::Test
{
protected:
    QuorvaleFXProcessor processor;
    OpenEditor open{processor};
    Content& content = open.content();

    // Pumping messages after the click lets work posted to the message thread finish before the
    // test reads state.
    void click (juce::Button& button)
    {
        button.triggerClick();
        pumpMessages();
    }

    float value (const juce::String& id) { return testing_support::getParameter (processor, id); }

    // Every parameter value by id, to see which ones an action touched.
    std::map<juce::String, float> snapshot()
    {
        std::map<juce::String, float> values;
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                values[ranged->getParameterID()] = value (ranged->getParameterID());
        return values;
    }
};
} // namespace

TEST_F (EditorActionsTest, ClearOnlyRaisesTheRequest)
{
    const auto before = snapshot();
    ASSERT_FALSE (processor.clearRequested.load());
    click (content.clearButton);
    EXPECT_TRUE (processor.clearRequested.load());
    // Equal maps show the click changed no parameter value; it only set the flag.
    EXPECT_EQ (snapshot(), before);
}

TEST_F (EditorActionsTest, LockWritesItsStateAsWetOnlyLock)
{
    EXPECT_FALSE (content.lockButton.getToggleState());
    click (content.lockButton);
    // The lock lives in the state tree as a property, not as a parameter.
    EXPECT_TRUE ((bool) processor.apvts.state.getProperty ("wetOnlyLock"));
    EXPECT_TRUE (content.lockButton.getToggleState());

    // The lock keeps WET ONLY across a preset load.
    content.wetOnlyButton.triggerClick();
    pumpMessages();
    ASSERT_EQ (value ("wet_only"), 1.0f);
    // The preset step is checked only when the list is non-empty.
    if (processor.presetManager.presets.size() > 0)
    {
        click (content.nextPresetButton);
        EXPECT_EQ (value ("wet_only"), 1.0f);
        EXPECT_TRUE (content.lockButton.getToggleState());
    }

    click (content.lockButton);
    EXPECT_FALSE ((bool) processor.apvts.state.getProperty ("wetOnlyLock"));
}

TEST_F (EditorActionsTest, SporeDrawsWithinTheTableRangesOnTheShownSlotOnly)
{
    for (int page = 0; page < 2; ++page)
    {
        for (int algorithm = 0; algorithm < numAlgorithmRows; ++algorithm)
        {
            const auto& row = algorithmTable[algorithm];
            SCOPED_TRACE (juce::String (row.name) + " page " + juce::String (page));
            testing_support::selectAlgorithms (processor, algorithm, algorithm);
            content.showPage (page);
            pumpMessages();

            // Page 1 addresses slot B, whose parameter IDs carry the "_b" suffix.
            const auto suffix = juce::String (page == 0 ? "" : "_b");
            const auto before = snapshot();
            std::map<juce::String, std::set<float>> drawn;

            // Twelve clicks per algorithm and page; the final check needs more than two distinct
            // values per parameter among them.
            for (int round = 0; round < 12; ++round)
            {
                click (content.sporeButton);
                for (int i = 0; i < row.numParams; ++i)
                {
                    const auto& info = row.params[i];
                    const auto id = juce::String (info.id) + suffix;
                    const auto v = value (id);
                    // Parameters snap to their own step, which may round to the range's ends.
                    auto* parameter = processor.apvts.getParameter (id);
                    const auto step = parameter->getNormalisableRange().interval;
                    // The bounds widen by half the parameter's step plus 1e-4, because snapping to
                    // the step can push a value just past the spore range.
                    EXPECT_GE (v, info.sporeMin - step * 0.5f - 1e-4f) << id;
                    EXPECT_LE (v, info.sporeMax + step * 0.5f + 1e-4f) << id;
                    // Steps of 1 or more mean the parameter holds whole numbers, so every drawn
                    // value must be integral.
                    if (step >= 1.0f)
                    {
                        EXPECT_EQ (v, std::round (v)) << id;
                    }
                    drawn[id].insert (v);
                }
            }

            // Only the shown algorithm's parameters moved, and they did move.
            const auto after = snapshot();
            for (const auto& [id, v] : after)
            {
                // Parameters that were not drawn must be unchanged after the twelve clicks; these
                // include the other slot's and every global one.
                if (drawn.count (id) == 0)
                {
                    EXPECT_EQ (v, before.at (id)) << id;
                }
            }
            for (const auto& [id, values] : drawn)
                EXPECT_GT (values.size(), 2u) << id;
        }
    }
}

TEST_F (EditorActionsTest, SporeDoesNothingOnAnEmptySlotB)
{
    // -1 leaves slot B empty; scatterSpores is called directly because the disabled button would
    // not fire.
    testing_support::selectAlgorithms (processor, 2, -1);
    content.showPage (1);
    EXPECT_FALSE (content.sporeButton.isEnabled());

    const auto before = snapshot();
    content.scatterSpores();
    EXPECT_EQ (snapshot(), before);
}

TEST_F (EditorActionsTest, AbLabelTogglesAndCopyLeavesIt)
{
    click (content.abButton);
    EXPECT_TRUE (processor.presetManager.isB);
    EXPECT_EQ (content.abButton.getButtonText(), "B");

    // Copying leaves the label on B.
    click (content.copyButton);
    EXPECT_EQ (content.abButton.getButtonText(), "B");

    click (content.abButton);
    EXPECT_EQ (content.abButton.getButtonText(), "A");
}

TEST_F (EditorActionsTest, PreviousAndNextWrapAroundTheList)
{
    const auto& presets = processor.presetManager.presets;
    if (presets.size() < 2)
        GTEST_SKIP() << "no preset list";

    const auto count = presets.size();
    // No current preset: ">" loads the first entry, "<" the last.
    processor.apvts.state.setProperty ("presetName", "No Such Preset", nullptr);
    click (content.nextPresetButton);
    EXPECT_EQ (content.presetNameButton.getButtonText(), presets[0].name);

    click (content.prevPresetButton);
    // From index 0, "<" wraps to count - 1, and ">" from there goes back to 0.
    EXPECT_EQ (processor.presetManager.getCurrentPresetIndex(), count - 1);
    EXPECT_EQ (content.presetNameButton.getButtonText(), presets[count - 1].name);

    click (content.nextPresetButton);
    EXPECT_EQ (processor.presetManager.getCurrentPresetIndex(), 0);

    processor.apvts.state.setProperty ("presetName", "No Such Preset", nullptr);
    click (content.prevPresetButton);
    EXPECT_EQ (processor.presetManager.getCurrentPresetIndex(), count - 1);
}

TEST_F (EditorActionsTest, AFailedSaveSaysWhyInsideTheEditor)
{
    auto& note = content.saveStatus;
    // This is two levels above the user preset folder; the assert keeps the recursive delete
    // inside the test home.
    const auto company = getUserPresetFolder().getParentDirectory().getParentDirectory();
    ASSERT_TRUE (company.getFullPathName().contains ("test-home"));
    company.deleteRecursively();

    // Pixels of the note's text colour in its area, painted as the editor shows it.
    const auto notePixels = [&]
    {
        // Snapshots just the note's area and counts pixels within RGB distance 40 of
        // Palette::orange, a squared distance under 1600.
        const auto image = content.createComponentSnapshot (note.getBounds(), true, 1.0f);
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                const auto red = pixel.getRed() - Palette::orange.getRed();
                const auto green = pixel.getGreen() - Palette::orange.getGreen();
                const auto blue = pixel.getBlue() - Palette::orange.getBlue();
                count += red * red + green * green + blue * blue < 40 * 40 ? 1 : 0;
            }
        return count;
    };

    // It sits in the free stretch beneath the preset strip, over no control.
    EXPECT_TRUE (content.getLocalBounds().contains (note.getBounds()));
    // Every other visible child must lie clear of the note's bounds.
    for (auto* child : content.getChildren())
    {
        if (child != &note && child->isVisible())
        {
            EXPECT_FALSE (child->getBounds().intersects (note.getBounds())) << child->getName();
        }
    }

    EXPECT_FALSE (note.isVisible());
    EXPECT_EQ (notePixels(), 0);

    // A blank name saves nothing and, as before, says nothing.
    content.savePresetAndReport ("   ", "Ambient");
    EXPECT_FALSE (note.isVisible());

    // The preset folder cannot be created: a file stands where a parent belongs.
    company.getParentDirectory().createDirectory();
    // A plain file now occupies the path the preset folder's parent needs, so creating the folder
    // fails.
    company.replaceWithText ("in the way");
    content.savePresetAndReport ("Night", "Ambient");
    EXPECT_TRUE (note.isVisible());
    EXPECT_EQ (note.getText(), "Not saved: the preset folder cannot be created");
    // More than 20 orange pixels show the message is actually painted, not just stored in the
    // label.
    EXPECT_GT (notePixels(), 20);
    // A failed save leaves the shown preset name at "Init".
    EXPECT_EQ (content.presetNameButton.getButtonText(), "Init");

    // A name that would make a file too large to read back.
    company.deleteFile();
    // "Night " repeated 200000 times is 1,200,000 characters.
    content.savePresetAndReport (juce::String::repeatedString ("Night ", 200000), "Ambient");
    EXPECT_EQ (note.getText(), "Not saved: the name is too long for a preset file");
    EXPECT_EQ (content.presetNameButton.getButtonText(), "Init");

    // A name of a length that fits, with a character that no preset file
    // holds: U+D800, half of a UTF-16 surrogate pair.
    const juce::juce_wchar loneSurrogate[] = {0xd800, 0};
    // CharPointer_UTF32 builds the String from the zero-terminated code-point array.
    content.savePresetAndReport ("Night" + juce::String (juce::CharPointer_UTF32 (loneSurrogate)), "Ambient");
    EXPECT_EQ (note.getText(), "Not saved: the name has characters a preset file cannot hold");
    EXPECT_EQ (content.presetNameButton.getButtonText(), "Init");

    // A save that works clears the message.
    content.savePresetAndReport ("Night", "Ambient");
    EXPECT_FALSE (note.isVisible());
    EXPECT_EQ (content.presetNameButton.getButtonText(), "Night");
    // Removes the folders the successful save created so that later tests start from the same
    // state.
    company.deleteRecursively();
}
