// Preset documents go through the XML gate and user files are read into
// memory first; everything that loaded before must load exactly as before.
#include "PresetTestSupport.h"
#include "engine/XmlGate.h"
#include "presets/FactoryBank.h"
#include "presets/PresetDocument.h"
#include "presets/PresetFile.h"

// Uses the user-folder fixture from preset_testing, with its manager(), folder, set, value,
// snapshot and indexOfUserPreset helpers.
class PresetFileReadingTest : public preset_testing::UserPresetFolderTest
{
};

// For each factory preset, the gated parse of its text must match JUCE's own parse. Loading the
// preset must also give the same parameter state as applying JUCE's parse directly.
TEST_F (PresetFileReadingTest, EveryFactoryDocumentPassesTheGateWithTheSameValues)
{
    ASSERT_EQ (manager().presets.size(), numFactoryResources);

    for (int i = 0; i < numFactoryResources; ++i)
    {
        const auto& entry = manager().presets.getReference (i);
        SCOPED_TRACE (entry.name);
        const auto plain = juce::parseXML (entry.xmlText);
        // parseText takes raw bytes and a byte count, so the UTF-8 byte length is passed, not the
        // character count.
        const auto gated = PresetFile::parseText (entry.xmlText.toRawUTF8(), entry.xmlText.getNumBytesAsUTF8());
        ASSERT_NE (plain, nullptr);
        ASSERT_NE (gated, nullptr);
        // Passing false to isEquivalentTo means attribute order must match as well as names and
        // values.
        EXPECT_TRUE (gated->isEquivalentTo (plain.get(), false));

        manager().applyPresetXml (*plain);
        const auto expected = snapshot();
        // mix is moved off the expected state first, so loadPreset must itself restore it for the
        // snapshots to match.
        set ("mix", 0.01f);
        manager().loadPreset (i);
        EXPECT_EQ (snapshot(), expected);
    }
}

TEST_F (PresetFileReadingTest, SavedFilesPassTheGateUnchanged)
{
    set ("mix", 0.3f);
    set ("time", 1234.5f);
    // This name mixes non-ASCII text with the five characters XML escapes and a trailing tab, so
    // saving must escape them and round-trip them. The name stored in the file is the trimmed one.
    const auto japanese = juce::String::fromUTF8 ("\xe9\x9c\xa7\xe3\x81\xae\xe6\x9c\x9d \"&<>'\t");
    for (const auto& name : {juce::String ("Plain"), japanese})
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (manager().savePreset (name, "Texture"));
        // savePreset selects what it saved, so the current index points at the new file.
        const auto file = manager().presets[manager().getCurrentPresetIndex()].file;
        const auto plain = juce::parseXML (file);
        const auto gated = PresetFile::parse (file);
        ASSERT_NE (plain, nullptr);
        ASSERT_NE (gated, nullptr);
        EXPECT_TRUE (gated->isEquivalentTo (plain.get(), false));
        EXPECT_EQ (gated->getStringAttribute ("name"), name.trim());
    }
}

TEST_F (PresetFileReadingTest, EncodingsThatLoadedBeforeStillLoad)
{
    const auto document =
        juce::String::fromUTF8 ("<QuorvalePreset name=\"\xe6\x9c\x9d Pad\" category=\"Vocal\"><PARAM id=\"mix\" "
                                "value=\"0.125\"/></QuorvalePreset>");
    const auto utf8 = document.toStdString();

    // Writes a byte-order mark, then each UTF-16 unit of the document in the chosen byte order.
    const auto utf16 = [&] (bool bigEndian)
    {
        juce::MemoryOutputStream out;
        out.writeByte (bigEndian ? (char) 0xfe : (char) 0xff);
        out.writeByte (bigEndian ? (char) 0xff : (char) 0xfe);
        for (auto p = document.toUTF16(); !p.isEmpty(); ++p)
        {
            const auto unit = (juce::uint16) *p.getAddress();
            bigEndian ? out.writeShortBigEndian ((short) unit) : out.writeShort ((short) unit);
        }
        return out.getMemoryBlock();
    };

    // Each form must be readable by juce::parseXML and must also be listed and loaded by the
    // preset manager.
    const std::pair<const char*, juce::MemoryBlock> files[] = {
        {"plain UTF-8", juce::MemoryBlock (utf8.data(), utf8.size())},
        {"UTF-8 with byte-order mark", juce::MemoryBlock (("\xef\xbb\xbf" + utf8).data(), utf8.size() + 3)},
        {"UTF-16 little-endian", utf16 (false)},
        {"UTF-16 big-endian", utf16 (true)},
    };

    for (const auto& [what, bytes] : files)
    {
        SCOPED_TRACE (what);
        // Every form reuses one file name, overwritten each round, and the rescan below picks up
        // the new bytes.
        const auto file = folder.getChildFile ("Encoded.qvlp");
        folder.createDirectory();
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        EXPECT_NE (juce::parseXML (file), nullptr) << "JUCE reads it";

        manager().scanPresets();
        const auto index = indexOfUserPreset (juce::String::fromUTF8 ("\xe6\x9c\x9d Pad"));
        ASSERT_GE (index, 0);
        manager().loadPreset (index);
        EXPECT_FLOAT_EQ (value ("mix"), 0.125f);
    }

    // A lone surrogate is no text.
    const char loneSurrogate[] = {(char) 0xff, (char) 0xfe, '<', 0, (char) 0x00, (char) 0xd8, 'P', 0, '/', 0, '>', 0};
    // The file starts with a little-endian mark and '<', then holds a unit in the surrogate range
    // with nothing to pair it. The gate must reject the whole file, not just that character.
    folder.getChildFile ("Encoded.qvlp").replaceWithData (loneSurrogate, sizeof (loneSurrogate));
    EXPECT_EQ (PresetFile::parse (folder.getChildFile ("Encoded.qvlp")), nullptr);
}

TEST_F (PresetFileReadingTest, NamesTheFormatDoesNotDefineAreReadAsAbsent)
{
    // A hand-edited file with notes of its own, files built to flood JUCE's
    // name pool, and the format's tags in other letter cases: all list and
    // load exactly as the same file written plainly, and what JUCE is given
    // holds no name but the format's own.
    std::string madeUpAttributes, madeUpElements;
    // Makes enough distinct made-up names to come within 20 of the gate's limit on distinct names.
    // Attributes go 50 to each junk element, and each element is an empty tag with a new name.
    for (int i = 0; i < XmlGate::maxDistinctNames - 20; ++i)
    {
        madeUpAttributes += (i % 50 == 0 ? "<junk" : "") + std::string (" n") + std::to_string (i) + "=\"1\"" +
                            (i % 50 == 49 ? "/>" : "");
        madeUpElements += "<e" + std::to_string (i) + "/>";
    }
    madeUpAttributes += "/>";

    // The cases are hand notes with a comment, a stray element and a capitalised Category;
    // flooding names; a 0.9 parameter nested in other elements; and the format's tags written in
    // other letter cases.
    const std::pair<const char*, std::string> files[] = {
        {"notes", "<QuorvalePreset name=\"Edited\" note=\"by hand\" category=\"Vocal\" Category=\"Drums\">"
                  "<PARAM id=\"mix\" unit=\"%\" value=\"0.125\"/><!-- mix=0.9 --><Note>mix 0.9</Note>"
                  "</QuorvalePreset>"},
        {"made-up attribute names", "<QuorvalePreset name=\"Edited\" category=\"Vocal\">" + madeUpAttributes +
                                        "<PARAM id=\"mix\" value=\"0.125\"/></QuorvalePreset>"},
        {"made-up element names", "<QuorvalePreset name=\"Edited\" category=\"Vocal\">" + madeUpElements +
                                      "<PARAM id=\"mix\" value=\"0.125\"/></QuorvalePreset>"},
        {"parameters inside other elements",
         "<QuorvalePreset name=\"Edited\" category=\"Vocal\">"
         "<Old><PARAM id=\"mix\" value=\"0.9\"/></Old>"
         "<PARAM id=\"mix\" value=\"0.125\"><PARAM id=\"mix\" value=\"0.9\"/></PARAM>"
         "</QuorvalePreset>"},
        {"other letter cases", "<QUORVALEPRESET name=\"Edited\" category=\"Vocal\"><param id=\"mix\" "
                               "value=\"0.9\"></param><Param id=\"mix\" value=\"0.125\"/></QUORVALEPRESET>"},
    };

    for (const auto& [what, text] : files)
    {
        SCOPED_TRACE (what);
        folder.createDirectory();
        ASSERT_TRUE (folder.getChildFile ("Edited.qvlp").replaceWithText (text));

        manager().scanPresets();
        const auto index = indexOfUserPreset ("Edited");
        ASSERT_GE (index, 0);
        // In the notes case the lowercase category attribute supplies the category, not the
        // capitalised one.
        EXPECT_EQ (manager().presets[index].category, "Vocal");
        // Every value meant to be ignored is 0.9, so starting from 0.9 means only the 0.125
        // parameter can change the result. A load that does nothing therefore fails.
        set ("mix", 0.9f);
        manager().loadPreset (index);
        EXPECT_FLOAT_EQ (value ("mix"), 0.125f);

        // What the gate passes on has the format's root tag even when the file wrote it in
        // capitals. It has only flat parameter children, and only attribute names that the format
        // lists.
        const auto root = PresetFile::parseText (text.data(), text.size());
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getTagName(), PresetDocument::rootTag);
        std::vector<const juce::XmlElement*> elements{root.get()};
        for (const auto* child : root->getChildIterator())
        {
            EXPECT_EQ (child->getTagName(), PresetDocument::paramTag);
            EXPECT_EQ (child->getNumChildElements(), 0);
            elements.push_back (child);
        }
        for (const auto* element : elements)
            for (int i = 0; i < element->getNumAttributes(); ++i)
                EXPECT_NE (std::find (PresetDocument::attributeNames.begin(), PresetDocument::attributeNames.end(),
                                      element->getAttributeName (i).toStdString()),
                           PresetDocument::attributeNames.end())
                    << element->getAttributeName (i);
    }
}
