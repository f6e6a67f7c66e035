#include "EditorTestSupport.h"
#include "PresetTestSupport.h"

#include "editor/PresetNameDisplay.h"
#include "presets/PresetFile.h"

using namespace editor_testing;

namespace
{
const auto ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);

juce::String repeated (const char* text, int times)
{
    return juce::String::repeatedString (juce::String::fromUTF8 (text), times);
}

// Close to 1 MiB: as long a name as a host state or a preset file, each at
// most 1 MiB of text, can bring besides their other content.
const juce::String hugeName = repeated ("Moss Halo ", ((1 << 20) - (1 << 14)) / 10);

// What every text showing a name must be: short, and where the name was cut,
// its beginning followed by an ellipsis.
void expectBoundedPrefix (const juce::String& shown, const juce::String& name, const char* where)
{
    SCOPED_TRACE (where);
    EXPECT_LE (shown.length(), maxShownPresetNameLength);
    ASSERT_TRUE (shown.endsWith (ellipsis));
    EXPECT_TRUE (name.startsWith (shown.dropLastCharacters (1)));
    EXPECT_GT (shown.length(), maxShownPresetNameLength - 10) << "cut far shorter than the bound";
}

class EditorPresetNameTest : public preset_testing::UserPresetFolderTest
{
};
} // namespace

TEST (PresetNameDisplay, ShowsShortNamesWholeAndCutsLongOnesOnCharacters)
{
    const auto letters = [] (int n) { return repeated ("a", n); };
    struct Case
    {
        const char* what;
        juce::String name;
        juce::String shown;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"short", "Moss Halo", "Moss Halo"},
        {"exactly the bound", letters (256), letters (256)},
        {"one over the bound", letters (257), letters (255) + ellipsis},
        {"1 MiB", letters (1 << 20), letters (255) + ellipsis},
        // Three and four bytes a character: the cut falls between characters.
        {"Japanese", repeated (u8"苔", 300), repeated (u8"苔", 255) + ellipsis},
        {"outside the basic plane", repeated (u8"🍄", 300), repeated (u8"🍄", 255) + ellipsis},
        {"mixed widths", repeated (u8"a苔🍄", 100), repeated (u8"a苔🍄", 85) + ellipsis},
        {"spaces at the cut", letters (250) + repeated (" ", 10) + "tail", letters (250) + ellipsis},
    };

    for (const auto& c : cases)
    {
        const auto shown = shownPresetName (c.name);
        EXPECT_EQ (shown, c.shown) << c.what;
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (shown.toRawUTF8(), std::numeric_limits<int>::max()))
            << c.what;
    }
}

TEST_F (EditorPresetNameTest, AHugeNameFromTheHostIsShownAndOfferedCutButKeptWhole)
{
    // The name arrives with a host state, as a project reopens.
    juce::MemoryBlock hostState;
    {
        QuorvaleFXProcessor saved;
        saved.apvts.state.setProperty ("presetName", hugeName, nullptr);
        saved.getStateInformation (hostState);
    }
    processor->setStateInformation (hostState.getData(), (int) hostState.getSize());
    ASSERT_TRUE (manager().getCurrentPresetName() == hugeName) << "the host state was refused";

    OpenEditor open (*processor);
    auto& content = open.content();
    expectBoundedPrefix (content.presetNameButton.getButtonText(), hugeName, "button when opened");

    content.timerCallback();
    expectBoundedPrefix (content.presetNameButton.getButtonText(), hugeName, "button after a tick");

    const auto offer = content.nameToOffer();
    expectBoundedPrefix (offer.shown, hugeName, "save dialog");
    EXPECT_TRUE (offer.whole == hugeName);

    // Showing it cut changes nothing of what the project keeps.
    EXPECT_TRUE (manager().getCurrentPresetName() == hugeName);
    juce::MemoryBlock savedAgain;
    processor->getStateInformation (savedAgain);
    QuorvaleFXProcessor reopened;
    reopened.setStateInformation (savedAgain.getData(), (int) savedAgain.getSize());
    EXPECT_TRUE (reopened.presetManager.getCurrentPresetName() == hugeName);

    // A name of usual length is shown and offered as it is.
    processor->apvts.state.setProperty ("presetName", "Moss Halo", nullptr);
    content.timerCallback();
    EXPECT_EQ (content.presetNameButton.getButtonText(), "Moss Halo");
    EXPECT_EQ (content.nameToOffer().shown, "Moss Halo");
}

TEST_F (EditorPresetNameTest, AHugeNameInAPresetFileIsListedAndShownCut)
{
    writeUserPreset ("Ambient_Huge.qvlp", hugeName.toRawUTF8(), "Ambient");
    writeUserPreset ("Ambient_Plain.qvlp", "Plain", "Ambient");

    OpenEditor open (*processor);
    auto& content = open.content();
    const auto menu = content.buildPresetMenu();

    juce::StringArray userItems;
    for (juce::PopupMenu::MenuItemIterator item (menu, true); item.next();)
        if (item.getItem().text.endsWith (" [user]"))
            userItems.add (item.getItem().text.dropLastCharacters (7));
    ASSERT_EQ (userItems.size(), 2) << userItems.joinIntoString (", ");
    userItems.sort (false);
    EXPECT_EQ (userItems[1], "Plain");
    expectBoundedPrefix (userItems[0], hugeName, "menu item");

    // Loading it keeps the whole name as the current one; only the button cuts it.
    const auto index = indexOfUserPreset (hugeName);
    ASSERT_GE (index, 0);
    manager().loadPreset (index);
    content.refreshPresetDisplay();
    EXPECT_TRUE (manager().getCurrentPresetName() == hugeName);
    expectBoundedPrefix (content.presetNameButton.getButtonText(), hugeName, "button after loading");
}

TEST_F (EditorPresetNameTest, ALongTypedNameSavedAgainUnchangedFromTheDialogStaysOnePreset)
{
    OpenEditor open (*processor);
    auto& content = open.content();
    const auto typed = repeated ("Lichen ", 51) + "Lic"; // 360 characters
    const auto userFiles = [&] { return folder.findChildFiles (juce::File::findFiles, false, "*"); };

    // Typed into the dialog opened on "Init", and saved.
    content.saveFromDialog (typed, content.nameToOffer(), "Ambient");
    ASSERT_TRUE (manager().getCurrentPresetName() == typed);
    ASSERT_EQ (userFiles().size(), 1);

    // The dialog now offers the name cut; saved as offered, it is the whole
    // name again and replaces its own file.
    const auto offer = content.nameToOffer();
    const auto offered = offer.shown;
    expectBoundedPrefix (offered, typed, "offered after saving");
    set ("mix", 0.25f);
    content.saveFromDialog (offered, offer, "Ambient");
    EXPECT_TRUE (manager().getCurrentPresetName() == typed);
    ASSERT_EQ (userFiles().size(), 1);
    EXPECT_TRUE (PresetFile::readUserEntry (userFiles()[0])->name == typed);
    EXPECT_FALSE (content.saveStatus.isVisible());

    // Any text the user changed is a name of its own, even one that ends in
    // the ellipsis.
    for (const auto& edited : {offered.dropLastCharacters (2) + ellipsis, offered + "2", juce::String ("Lichen")})
    {
        content.saveFromDialog (edited, offer, "Ambient");
        EXPECT_EQ (manager().getCurrentPresetName(), edited);
        // Back to the long preset, typed in full into a dialog opened on the edited name.
        content.saveFromDialog (typed, content.nameToOffer(), "Ambient");
    }
    EXPECT_EQ (userFiles().size(), 4);

    set ("mix", 0.75f);
    manager().loadPreset (indexOfUserPreset (typed));
    EXPECT_FLOAT_EQ (value ("mix"), 0.25f);
}
