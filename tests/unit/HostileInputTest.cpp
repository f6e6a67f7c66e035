// Host projects and preset files come from other people and machines. Every
// class of hostile document below must leave the plug-in working: a state
// chunk changes nothing, a preset file is not listed, does not stop the scan,
// and loading or stepping onto it changes nothing. Each case runs under a
// watchdog that only a hang would trip.
#include "HangGuard.h"
#include "PresetTestSupport.h"
#include "engine/XmlGate.h"

#include <sys/stat.h>

using namespace testing_support;

namespace
{
// Every parameter value and root property, and the number of children.
juce::String describe (QuorvaleFXProcessor& processor)
{
    auto text = describeState (processor);
    return text << "children=" << processor.apvts.state.getNumChildren();
}

bool rendersFiniteAudio (QuorvaleFXProcessor& processor)
{
    processor.prepareToPlay (48000.0, 256);
    return allFinite (render (processor, makeNoise (2, 2048, 0.5f), 256));
}

class HostilePresetTest : public preset_testing::UserPresetFolderTest
{
protected:
    void SetUp() override
    {
        UserPresetFolderTest::SetUp();
        folder.createDirectory();
        folder.getSiblingFile ("outside.dtd").replaceWithText ("<!ENTITY leak \"LEAKED\">");
    }

    void makeSpecialFile (const char* fileName, const std::function<bool (const juce::File&)>& make)
    {
        const auto file = folder.getChildFile (fileName);
        file.deleteFile();
        ASSERT_TRUE (make (file)) << fileName;
    }

    void expectOnlyGoodPresetsListed (const juce::String& what)
    {
        EXPECT_EQ (manager().presets.size(), 51) << what;
        EXPECT_GE (indexOfUserPreset ("Good Neighbour"), 0) << what;
        for (const auto& entry : manager().presets)
            EXPECT_FALSE (entry.name.contains ("LEAKED") || entry.name == "Hostile") << what;
    }
};

const auto writeFifo = [] (const juce::File& file) { return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0; };

const std::pair<const char*, std::function<bool (const juce::File&)>> specialFiles[] = {
    {"a pipe", writeFifo},
    {"a link to a device", [] (const juce::File& f) { return juce::File ("/dev/zero").createSymbolicLink (f, true); }},
    {"a link to itself", [] (const juce::File& f) { return f.createSymbolicLink (f, true); }},
    {"a link to a folder", [] (const juce::File& f) { return f.getParentDirectory().createSymbolicLink (f, true); }},
    {"a file past the size limit",
     [] (const juce::File& f)
     {
         return f.replaceWithText ("<QuorvalePreset name=\"Hostile\" category=\"Ambient\">" +
                                   juce::String::repeatedString (" ", (int) XmlGate::maxDocumentBytes) +
                                   "</QuorvalePreset>");
     }},
};
} // namespace

TEST (HostileInput, StateChunksChangeNothingAndLeaveThePlugInWorking)
{
    QuorvaleFXProcessor processor;
    setParameter (processor, "mix", 0.6f);
    setParameter (processor, "algorithm", 4.0f);
    processor.apvts.state.setProperty ("presetName", "Mine", nullptr);
    const auto before = describe (processor);

    // What the state it saves gives in another processor, before any of this.
    QuorvaleFXProcessor reference;
    loadState (reference, saveState (processor));
    const auto reloaded = describe (reference);

    for (const auto& [what, text] : hostileDocuments ("PARAMS"))
    {
        SCOPED_TRACE (what);
        {
            const HangGuard guard (what);
            loadState (processor, binaryXmlChunk (text));
        }
        EXPECT_EQ (describe (processor), before);
        EXPECT_TRUE (rendersFiniteAudio (processor));

        // The state it saves still loads back elsewhere.
        QuorvaleFXProcessor other;
        loadState (other, saveState (processor));
        EXPECT_EQ (describe (other), reloaded);
    }
}

TEST_F (HostilePresetTest, ScanListsNeitherHostileDocumentsNorSpecialFiles)
{
    for (const auto& [what, text] : hostileDocuments ("QuorvalePreset"))
    {
        SCOPED_TRACE (what);
        folder.getChildFile ("Hostile.qvlp").replaceWithData (text.data(), text.size());

        // Alone in the folder: creating the processor scans it.
        {
            const HangGuard guard (what);
            processor = std::make_unique<QuorvaleFXProcessor>();
        }
        EXPECT_EQ (manager().presets.size(), 50);

        // Beside a good file: the rest of the list is intact.
        writeUserPreset ("Good.qvlp", "Good Neighbour", "Ambient");
        {
            const HangGuard guard (what);
            manager().scanPresets();
        }
        expectOnlyGoodPresetsListed (what);
        folder.getChildFile ("Good.qvlp").deleteFile();
    }

    folder.getChildFile ("Hostile.qvlp").deleteFile();
    for (const auto& [what, make] : specialFiles)
    {
        SCOPED_TRACE (what);
        makeSpecialFile ("Special.qvlp", make);
        {
            const HangGuard guard (what);
            processor = std::make_unique<QuorvaleFXProcessor>();
        }
        EXPECT_EQ (manager().presets.size(), 50);

        writeUserPreset ("Good.qvlp", "Good Neighbour", "Ambient");
        manager().scanPresets();
        expectOnlyGoodPresetsListed (what);
        folder.getChildFile ("Good.qvlp").deleteFile();
        folder.getChildFile ("Special.qvlp").deleteFile();
    }
}

TEST_F (HostilePresetTest, LoadingOrSteppingOntoAFileTurnedHostileChangesNothing)
{
    const auto victim = writeUserPreset ("Victim.qvlp", "Victim", "Ambient");
    manager().scanPresets();
    const auto index = indexOfUserPreset ("Victim");
    ASSERT_EQ (index, 12);

    const auto tryBothWays = [&] (const juce::String& what)
    {
        manager().loadPreset (index - 1);
        const auto before = snapshot();
        const auto name = manager().getCurrentPresetName();
        {
            const HangGuard guard (what.toStdString());
            manager().stepPreset (+1);
            manager().loadPreset (index);
        }
        EXPECT_EQ (snapshot(), before) << what;
        EXPECT_EQ (manager().getCurrentPresetName(), name) << what;
        EXPECT_TRUE (rendersFiniteAudio (*processor)) << what;
    };

    for (const auto& [what, text] : hostileDocuments ("QuorvalePreset"))
    {
        victim.replaceWithData (text.data(), text.size());
        tryBothWays (what);
    }

    for (const auto& [what, make] : specialFiles)
    {
        makeSpecialFile ("Victim.qvlp", make);
        tryBothWays (what);
        victim.deleteFile();
    }
}

TEST_F (HostilePresetTest, ALinkToARegularPresetFileIsFollowed)
{
    // Users keep presets in shared folders and link them in; a link is read
    // like the file it leads to.
    const auto elsewhere = folder.getSiblingFile ("Shared Pad.xml");
    elsewhere.replaceWithText (
        R"(<QuorvalePreset name="Shared Pad" category="Drums"><PARAM id="mix" value="0.25"/></QuorvalePreset>)");
    ASSERT_TRUE (elsewhere.createSymbolicLink (folder.getChildFile ("Shared.qvlp"), true));

    manager().scanPresets();
    const auto index = indexOfUserPreset ("Shared Pad");
    ASSERT_GE (index, 0);
    manager().loadPreset (index);
    EXPECT_FLOAT_EQ (value ("mix"), 0.25f);
}
