// The editor's preset menu, arrow buttons, save dialog and save-failure note,
// driven with real clicks and key presses in the built bundle's editor on an
// X display, and checked through the host and pictures of the screen.
#include "EditorOnScreen.h"
#include "ScreenReading.h"
#include "XSession.h"
#include "editor/Palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace window_testing;

namespace
{
const juce::File bundleFile{QUORVALE_BUNDLE_PATH};

// Where a user finds the controls: the editor's 900 x 620 design at scale 1.
const juce::Point<int> previousButton{247, 28};
const juce::Point<int> presetNameButton{348, 28};
const juce::Point<int> nextButton{449, 28};
const juce::Point<int> saveButton{495, 28};
// Inside the preset-name button's outline, where its text is drawn.
const juce::Rectangle<int> presetNameFace{267, 17, 162, 22};
// The free stretch beneath the preset strip where notes show.
const juce::Rectangle<int> noteStrip{500, 60, 234, 34};

// A preset as the host sees it once loaded.
struct HostView
{
    const char* name;
    const char* algorithm;
    double mix;
};

const HostView breathingSoil{"Breathing Soil", "OTIS", 0.5};
const HostView cathedralOfMoss{"Cathedral of Moss", "POOLS", 0.5};
const HostView frozenPond{"Frozen Pond", "GLUT", 0.7};
const HostView wrongSpeedBloom{"Wrong Speed Bloom", "REELS", 0.9};
const HostView caveDrips{"Cave Drips", "GREYHOLE", 0.5};

// The menu's categories in their order, with the number of factory presets.
const std::pair<const char*, size_t> factoryCategories[] = {
    {"Ambient", 12}, {"Drums", 10}, {"Vocal", 7}, {"Live", 7}, {"Texture", 8}, {"Broken", 6},
};
constexpr int ambientRow = 0;
constexpr int liveRow = 3;
constexpr int frozenPondRow = 4;

// JUCE ignores a click that releases within 250 ms of a menu opening, so
// that the click which opened it cannot choose an item.
constexpr juce::uint32 menuClickGuardMs = 400;

class PresetWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        presetFolder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                           .getChildFile ("Studio Tavri/Quorvale FX/Presets");
        presetFolder.deleteRecursively();
        presetFolder.deleteFile();

        const auto error = editor.open (bundleFile);
        ASSERT_TRUE (error.isEmpty()) << error;
        parkPointer();
        ASSERT_TRUE (waitUntil ([&] { return showsInk (x.capture (editor.toScreen (presetNameFace))); }))
            << "the editor never painted its preset name";
    }

    void TearDown() override
    {
        // A failed test may leave a menu or the dialog open; close them so
        // the next test starts on a clear screen.
        for (int i = 0; i < 3 && (!x.findWindows ("menu").empty() || !x.findWindows ("Save Preset").empty()); ++i)
            x.pressKey ("Escape");
    }

    // The pointer rests on a bare stretch of the editor, beneath the preset
    // strip, where it highlights no control and brings up no tooltip.
    void parkPointer() { x.moveTo (editor.toScreen (juce::Point<int>{450, 50})); }

    void click (juce::Point<int> designPoint) { x.click (editor.toScreen (designPoint)); }

    // A picture of the area once two in a row agree: what is painted has
    // settled.
    juce::Image settledPicture (juce::Rectangle<int> screenArea)
    {
        auto previous = x.capture (screenArea);
        juce::Image latest;
        waitUntil (
            [&]
            {
                latest = x.capture (screenArea);
                const auto same = samePixels (latest, previous);
                previous = latest;
                return same;
            });
        return latest;
    }

    juce::Image nameFace()
    {
        parkPointer();
        return settledPicture (editor.toScreen (presetNameFace));
    }

    std::vector<ScreenWindow> waitForWindows (const juce::String& name, size_t count)
    {
        std::vector<ScreenWindow> windows;
        waitUntil (
            [&]
            {
                windows = x.findWindows (name);
                return windows.size() == count;
            });
        return windows;
    }

    struct OpenMenu
    {
        ScreenWindow window;
        std::vector<juce::Range<int>> rows;
        juce::Image picture;
        juce::uint32 seenAt = 0;
    };

    OpenMenu readMenu (const ScreenWindow& window)
    {
        OpenMenu menu{window, {}, {}, juce::Time::getMillisecondCounter()};
        menu.picture = settledPicture (window.bounds);
        menu.rows = findMenuRows (menu.picture);
        return menu;
    }

    juce::Point<int> rowCentre (const OpenMenu& menu, int row) const
    {
        const auto rows = menu.rows[(size_t) row];
        return {menu.window.bounds.getCentreX(), menu.window.bounds.getY() + (rows.getStart() + rows.getEnd()) / 2};
    }

    void clickRow (const OpenMenu& menu, int row)
    {
        while (juce::Time::getMillisecondCounter() < menu.seenAt + menuClickGuardMs)
            juce::Thread::sleep (20);
        x.click (rowCentre (menu, row));
    }

    // Clicks the preset-name button and reads the menu it opens.
    bool openPresetMenu (OpenMenu& menu)
    {
        click (presetNameButton);
        const auto windows = waitForWindows ("menu", 1);
        if (windows.size() != 1)
            return false;
        menu = readMenu (windows[0]);
        return true;
    }

    // Rests the pointer on a category and reads the sub-menu that opens.
    bool openCategory (const OpenMenu& menu, int row, OpenMenu& subMenu)
    {
        x.moveTo (rowCentre (menu, row));
        // The sub-menu for this row is a window not seen before, level with
        // the row; the one of the row before may still be closing.
        const auto rowTop = menu.window.bounds.getY() + menu.rows[(size_t) row].getStart();
        const auto isNewSubMenu = [&] (const ScreenWindow& w)
        {
            return w.id != menu.window.id && std::abs (w.bounds.getY() - rowTop) < 15 &&
                   std::find (seenSubMenus.begin(), seenSubMenus.end(), w.id) == seenSubMenus.end();
        };

        std::vector<ScreenWindow> windows;
        const auto found = waitUntil (
            [&]
            {
                windows = x.findWindows ("menu");
                return windows.size() == 2 && std::any_of (windows.begin(), windows.end(), isNewSubMenu);
            });
        if (!found)
            return false;

        for (const auto& w : windows)
            if (isNewSubMenu (w))
            {
                seenSubMenus.push_back (w.id);
                subMenu = readMenu (w);
            }
        return true;
    }

    // True once no window of that name is left on the screen.
    bool waitForClose (const juce::String& name) { return waitForWindows (name, 0).empty(); }

    // Waits until the host sees the preset loaded: its stored name and two of
    // its values.
    void expectHostShows (const HostView& preset)
    {
        juce::String name, algorithm;
        double mix = 0.0;
        const auto shown = waitUntil (
            [&]
            {
                name = editor.storedPresetName();
                algorithm = editor.parameterText ("Algorithm");
                mix = editor.parameterText ("Mix").getDoubleValue();
                return name == preset.name && algorithm == preset.algorithm && std::abs (mix - preset.mix) < 1.0e-4;
            });
        EXPECT_TRUE (shown) << "expected " << preset.name << " (" << preset.algorithm << ", mix "
                            << juce::String (preset.mix) << "), the host sees " << name << " (" << algorithm << ", mix "
                            << juce::String (mix) << ")";
    }

    // Clicks SAVE and reads the dialog that opens.
    bool openSaveDialog (ScreenWindow& window, DialogParts& parts)
    {
        click (saveButton);
        const auto windows = waitForWindows ("Save Preset", 1);
        if (windows.size() != 1)
            return false;
        window = windows[0];
        return findDialogParts (settledPicture (window.bounds), parts);
    }

    juce::Point<int> inDialog (const ScreenWindow& window, juce::Point<int> point) const
    {
        return window.bounds.getPosition() + point;
    }

    XSession x;
    EditorOnScreen editor{{20, 20}};
    juce::File presetFolder;
    std::vector<juce::String> seenSubMenus;
};

TEST_F (PresetWindowTest, PresetMenuListsTheCategoriesWithTheirPresetsAndLoadsTheChosenOne)
{
    const auto initFace = nameFace();

    OpenMenu menu;
    ASSERT_TRUE (openPresetMenu (menu)) << "clicking the preset name opened no menu";
    ASSERT_EQ (menu.rows.size(), std::size (factoryCategories)) << "one row per category";

    for (int row = 0; row < (int) std::size (factoryCategories); ++row)
    {
        const auto& [category, count] = factoryCategories[row];
        OpenMenu subMenu;
        ASSERT_TRUE (openCategory (menu, row, subMenu)) << category << " opened no sub-menu";
        EXPECT_EQ (subMenu.rows.size(), count) << category;
        EXPECT_TRUE (findTickedRows (subMenu.picture, subMenu.rows).empty()) << category << ": nothing is loaded yet";
    }

    OpenMenu ambient;
    ASSERT_TRUE (openCategory (menu, ambientRow, ambient));
    clickRow (ambient, frozenPondRow);
    ASSERT_TRUE (waitForClose ("menu")) << "choosing a preset left the menu open";

    expectHostShows (frozenPond);
    EXPECT_NEAR (editor.parameterText ("Grain Size").getDoubleValue(), 420.0, 1.0e-3);
    EXPECT_NEAR (editor.parameterText ("Lowpass").getDoubleValue(), 9000.0, 1.0e-2);
    EXPECT_FALSE (samePixels (nameFace(), initFace)) << "the name button still shows Init";

    // Opened again, the menu ticks the loaded preset; Escape closes it and
    // changes nothing.
    ASSERT_TRUE (openPresetMenu (menu));
    ASSERT_TRUE (openCategory (menu, ambientRow, ambient));
    EXPECT_EQ (findTickedRows (ambient.picture, ambient.rows), std::vector<int>{frozenPondRow});
    x.pressKey ("Escape");
    EXPECT_TRUE (waitForClose ("menu")) << "Escape left the menu open";
    expectHostShows (frozenPond);
}

TEST_F (PresetWindowTest, ArrowButtonsStepThroughTheListAndWrapAround)
{
    std::map<juce::String, juce::Image> faces{{"Init", nameFace()}};

    const struct
    {
        juce::Point<int> button;
        const char* label;
        HostView expected;
    } steps[] = {
        {nextButton, ">", breathingSoil},       // from no preset to the first
        {nextButton, ">", cathedralOfMoss},     //
        {previousButton, "<", breathingSoil},   //
        {previousButton, "<", wrongSpeedBloom}, // from the first to the last
        {nextButton, ">", breathingSoil},       // from the last to the first
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.label) + " to " + step.expected.name);
        click (step.button);
        expectHostShows (step.expected);

        // The button shows the same picture for the same name and a
        // different one for every other name.
        const auto face = nameFace();
        for (const auto& [name, seen] : faces)
            EXPECT_EQ (samePixels (face, seen), name == step.expected.name) << "against " << name;
        faces[step.expected.name] = face;
    }
}

TEST_F (PresetWindowTest, SaveDialogWritesTheUserPresetAndTheMenuListsIt)
{
    const auto initFace = nameFace();
    editor.setParameter ("Mix", 0.42f);
    ASSERT_TRUE (waitUntil ([&] { return std::abs (editor.parameterValue ("Mix") - 0.42f) < 1.0e-4f; }));

    ScreenWindow dialog;
    DialogParts parts;

    // Escape cancels: nothing is written.
    ASSERT_TRUE (openSaveDialog (dialog, parts)) << "SAVE opened no dialog with a name, a category and buttons";
    x.pressKey ("Escape");
    ASSERT_TRUE (waitForClose ("Save Preset")) << "Escape left the dialog open";
    EXPECT_FALSE (presetFolder.exists());

    ASSERT_TRUE (openSaveDialog (dialog, parts));
    ASSERT_EQ (parts.buttons.size(), 2u) << "Save and Cancel";

    // Clicking into the name selects it, so typing replaces it.
    x.click (inDialog (dialog, parts.textField));
    x.type ("Night Walk");

    x.click (inDialog (dialog, parts.listBox));
    const auto lists = waitForWindows ("menu", 1);
    ASSERT_EQ (lists.size(), 1u) << "the category box opened no list";
    const auto categories = readMenu (lists[0]);
    ASSERT_EQ (categories.rows.size(), std::size (factoryCategories));
    clickRow (categories, liveRow);
    ASSERT_TRUE (waitForClose ("menu"));

    x.click (inDialog (dialog, parts.buttons[0]));
    ASSERT_TRUE (waitForClose ("Save Preset")) << "Save left the dialog open";

    const auto file = presetFolder.getChildFile ("Live_Night Walk.qvlp");
    ASSERT_TRUE (waitUntil ([&] { return file.existsAsFile(); }))
        << "no " << file.getFullPathName()
        << "; the folder holds: " << presetFolder.findChildFiles (juce::File::findFiles, false).size() << " files";
    const auto document = juce::parseXML (file);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getStringAttribute ("name"), "Night Walk");
    EXPECT_EQ (document->getStringAttribute ("category"), "Live");
    EXPECT_EQ (document->getStringAttribute ("author"), "User");
    auto* mix = document->getChildByAttribute ("id", "mix");
    ASSERT_NE (mix, nullptr);
    EXPECT_NEAR (mix->getDoubleAttribute ("value"), 0.42, 1.0e-4);

    EXPECT_TRUE (waitUntil ([&] { return editor.storedPresetName() == "Night Walk"; }));
    const auto savedFace = nameFace();
    EXPECT_FALSE (samePixels (savedFace, initFace)) << "the name button still shows Init";

    // Away to the next preset, then back through the menu, which now lists
    // the new preset after Live's factory presets.
    click (nextButton);
    expectHostShows (caveDrips);

    OpenMenu menu, live;
    ASSERT_TRUE (openPresetMenu (menu));
    ASSERT_TRUE (openCategory (menu, liveRow, live));
    ASSERT_EQ (live.rows.size(), factoryCategories[liveRow].second + 1);
    clickRow (live, (int) live.rows.size() - 1);
    ASSERT_TRUE (waitForClose ("menu"));

    expectHostShows ({"Night Walk", "RPLS", 0.42});
    EXPECT_TRUE (samePixels (nameFace(), savedFace)) << "the name button shows another name than after saving";
}

TEST_F (PresetWindowTest, ALongTypedNameSavedAgainThroughTheDialogStaysOnePreset)
{
    // Longer than the 256 characters that the dialog offers of a name.
    const auto typed = juce::String::repeatedString ("Lichen ", 51) + "Lic";
    const auto userFiles = [&] { return presetFolder.findChildFiles (juce::File::findFiles, false, "*"); };

    ScreenWindow dialog;
    DialogParts parts;
    ASSERT_TRUE (openSaveDialog (dialog, parts));
    x.click (inDialog (dialog, parts.textField));
    x.type (typed);
    x.click (inDialog (dialog, parts.buttons[0]));
    ASSERT_TRUE (waitForClose ("Save Preset")) << "Save left the dialog open";
    ASSERT_TRUE (waitUntil ([&] { return editor.storedPresetName() == typed; }))
        << "the host sees " << editor.storedPresetName().length() << " characters of name";
    ASSERT_EQ (userFiles().size(), 1);

    // Opened again, the dialog offers the name cut with an ellipsis; Save as
    // it stands saves the same preset, now with the new mix.
    editor.setParameter ("Mix", 0.42f);
    ASSERT_TRUE (waitUntil ([&] { return std::abs (editor.parameterValue ("Mix") - 0.42f) < 1.0e-4f; }));
    ASSERT_TRUE (openSaveDialog (dialog, parts));
    x.click (inDialog (dialog, parts.buttons[0]));
    ASSERT_TRUE (waitForClose ("Save Preset")) << "Save left the dialog open";

    const auto holdsNewMix = [&]
    {
        const auto files = userFiles();
        const auto document = files.size() == 1 ? juce::parseXML (files[0]) : nullptr;
        const auto* mix = document != nullptr ? document->getChildByAttribute ("id", "mix") : nullptr;
        return mix != nullptr && std::abs (mix->getDoubleAttribute ("value") - 0.42) < 1.0e-4;
    };
    EXPECT_TRUE (waitUntil (holdsNewMix)) << userFiles().size() << " files, or the first save was not replaced";
    ASSERT_EQ (userFiles().size(), 1);
    EXPECT_EQ (juce::parseXML (userFiles()[0])->getStringAttribute ("name"), typed);
    EXPECT_EQ (editor.storedPresetName(), typed);
}

TEST_F (PresetWindowTest, FailedSaveShowsWhyInTheWindow)
{
    // Where the preset folder belongs there is a file: no folder can be made,
    // whatever the user's rights (the tests may run as root).
    ASSERT_TRUE (presetFolder.getParentDirectory().createDirectory());
    ASSERT_TRUE (presetFolder.replaceWithText ("not a folder"));

    EXPECT_EQ (countPixelsNear (x.capture (editor.toScreen (noteStrip)), Palette::orange), 0);

    ScreenWindow dialog;
    DialogParts parts;
    ASSERT_TRUE (openSaveDialog (dialog, parts));
    x.click (inDialog (dialog, parts.textField));
    x.type ("Night Walk");
    x.pressKey ("Return");
    ASSERT_TRUE (waitForClose ("Save Preset")) << "Return left the dialog open";

    // The note is a line of orange text: far more than a few stray pixels.
    parkPointer();
    EXPECT_TRUE (
        waitUntil ([&] { return countPixelsNear (x.capture (editor.toScreen (noteStrip)), Palette::orange) > 100; }))
        << "no note of the failure beneath the preset strip";

    EXPECT_EQ (presetFolder.loadFileAsString(), "not a folder");
    EXPECT_EQ (editor.storedPresetName(), "") << "a failed save renamed the current settings";
}
} // namespace
