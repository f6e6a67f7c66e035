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

std::string repeated (const std::string& text, int count)
{
    std::string result;
    result.reserve (text.size() * (size_t) count);
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

struct HostileDocument
{
    const char* what;
    std::string text;
};

// Documents whose root is `root` (with the attributes a listed preset needs)
// and which hold one hostile construct each. "../outside.dtd" names a file
// beside the preset folder, which the preset tests create.
std::vector<HostileDocument> hostileDocuments (const std::string& root)
{
    const auto open = "<" + root + " name=\"Hostile\" category=\"Ambient\">";
    const auto close = "</" + root + ">";
    const auto param = std::string ("<PARAM id=\"mix\" value=\"0.9\"/>");

    std::string laughs = "<!DOCTYPE " + root + " [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i)
        laughs +=
            "<!ENTITY l" + std::to_string (i) + " \"" + repeated ("&l" + std::to_string (i - 1) + ";", 10) + "\">";
    laughs += "]>" + open + "&l9;" + close;

    return {
        {"entity that refers to itself", "<!DOCTYPE " + root + " [<!ENTITY a \"&a;\">]><" + root +
                                             " name=\"&a;\" category=\"Ambient\">" + param + close},
        {"entity used thousands of times",
         "<!DOCTYPE " + root + " [<!ENTITY e \"0123456789\">]>" + open + repeated ("&e;", 20000) + param + close},
        {"nested entity expansion", laughs},
        {"&amp; a million times", open + "<PARAM id=\"x\" value=\"" + repeated ("&amp;", 1000000) + "\"/>" + close},
        {"processing instruction and text inside an element", open + "<?x?>b" + param + close},
        {"deep nesting", open + repeated ("<a>", 50000) + repeated ("</a>", 50000) + close},
        {"a million unknown children", open + repeated ("<x/>", 1000000) + close},
        {"two hundred thousand unknown children", open + repeated ("<x/>", 200000) + close},
        {"malformed UTF-8 in a closing tag", open + "<PARAM id=\"mix\" value=\"0.9\"></PARAM\xf0>" + close},
        {"UTF-8 cut off at the end", open + param + "\xe3\x81"},
        {"SYSTEM entity naming another file", "<!DOCTYPE " + root + " SYSTEM \"../outside.dtd\"><" + root +
                                                  " name=\"&leak;\" category=\"Ambient\">" + param + close},
        {"parameter entity naming another file", "<!DOCTYPE " + root +
                                                     " [<!ENTITY % p SYSTEM \"../outside.dtd\"> %p;]><" + root +
                                                     " name=\"&leak;\" category=\"Ambient\">" + param + close},
        {"SYSTEM entity naming a device", "<!DOCTYPE " + root + " [<!ENTITY z SYSTEM \"/dev/zero\">]><" + root +
                                              " name=\"&z;\" category=\"Ambient\">" + param + close},
        {"two value attributes on one PARAM", open + "<PARAM id=\"mix\" value=\"0.9\" value=\"0.1\"/>" + close},
        {"CDATA section", open + "<![CDATA[x]]>" + param + close},
        {"binary property with a negative length",
         "<" + root + " name=\"Hostile\" category=\"Ambient\" base64:x=\"-1.25\">" + param + close},
        {"binary noise", std::string ("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
    };
}

juce::MemoryBlock chunkOf (const std::string& xmlText) { return binaryXmlChunk (xmlText.data(), xmlText.size()); }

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

    for (const auto& [what, text] : hostileDocuments ("PARAMS"))
    {
        SCOPED_TRACE (what);
        {
            const HangGuard guard (what);
            const auto chunk = chunkOf (text);
            processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        }
        EXPECT_EQ (describe (processor), before);
        EXPECT_TRUE (rendersFiniteAudio (processor));

        // The state it saves still loads back elsewhere.
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        QuorvaleFXProcessor other;
        other.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (describe (other), before.replace ("presetName=Mine;", "presetName=Mine;stateVersion=2;"));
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
