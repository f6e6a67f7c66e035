/*
 * Tests savePreset and the rules behind it: names are trimmed, file names are made legal and kept
 * inside the user folder, and the XML is written in a fixed layout whose value text reads back
 * exactly. A save replaces the preset's own file. When a file name is taken by something else (a
 * folder, a link, an unreadable file or another preset), it moves on to the next free " N" name.
 * Failed saves write nothing and report a code through getLastSaveFailure. PresetDocument,
 * PresetFile and getUserPresetFile are also called directly to check the document and the file
 * name without the manager. The Linux-only case uses a file-size rlimit and a link to /proc to
 * force write failures.
 */
#include "PresetTestSupport.h"
#include "engine/StateTree.h"
#include "engine/XmlGate.h"
#include "presets/PresetDocument.h"
#include "presets/PresetFile.h"

#include <csignal>
#include <functional>
#include <map>
#include <sys/resource.h>
#include <unistd.h>

using preset_testing::frozenPondIndex;
// Empty subclass of the shared user-preset folder fixture, giving these tests their own suite
// name.
class PresetSavingTest : public preset_testing::UserPresetFolderTest
{
};

namespace
{
juce::Array<juce::File> filesIn (const juce::File& folder)
{
    // Lists files and folders at the top level only, so a leftover temporary or stray directory
    // also shows up in the counts.
    return folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
}
} // namespace

TEST_F (PresetSavingTest, SavesUnderTheTrimmedNameAndTheLegalFileName)
{
    // 150 characters long, so the file name is cut to 128 characters before ".qvlp" is added.
    const auto longName = juce::String::repeatedString ("Long name ", 15); // 150 characters, no "."
    struct Case
    {
        juce::String name;
        juce::String category;
        juce::String expectedName;
        juce::String expectedFileName;
    };
    // The stored name is only trimmed, while the file name loses characters such as / : " # @ , <
    // > ; * ^ | ? \; a category that is not one of the usual ones is still used as given.
    const Case cases[] = {
        {"  Night Pad  ", "Ambient", "Night Pad", "Ambient_Night Pad.qvlp"},
        {"A/B: test", "Live", "A/B: test", "Live_AB test.qvlp"},
        {"\t\"Quoted\" #1 @home, <ok>; *^|?\\ \n", "Drums", "\"Quoted\" #1 @home, <ok>; *^|?\\",
         "Drums_Quoted 1 home ok .qvlp"},
        {longName, "Texture", longName.trim(), ("Texture_" + longName.trim()).substring (0, 128) + ".qvlp"},
        {"Odd", "Not A Category", "Odd", "Not A Category_Odd.qvlp"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expectedFileName);
        ASSERT_TRUE (manager().savePreset (c.name, c.category));

        const auto file = folder.getChildFile (c.expectedFileName);
        ASSERT_TRUE (file.existsAsFile());
        const auto root = juce::parseXML (file);
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getTagName(), "QuorvalePreset");
        EXPECT_EQ (root->getStringAttribute ("name"), c.expectedName);
        EXPECT_EQ (root->getStringAttribute ("category"), c.category);
        EXPECT_EQ (root->getStringAttribute ("formatVersion"), "1");
        EXPECT_EQ (root->getStringAttribute ("author"), "User");
        EXPECT_EQ (root->getStringAttribute ("pluginVersion"), "2.0.1");

        EXPECT_EQ (manager().getCurrentPresetName(), c.expectedName);
        EXPECT_EQ (processor->apvts.state.getProperty ("presetName").toString(), c.expectedName);
        const auto index = manager().getCurrentPresetIndex();
        ASSERT_GE (index, 0);
        EXPECT_FALSE (manager().presets[index].isFactory);
        EXPECT_EQ (manager().presets[index].file, file);
    }

    // Five distinct names and categories, so five distinct files and none overwritten.
    EXPECT_EQ (filesIn (folder).size(), (int) std::size (cases));
}

TEST_F (PresetSavingTest, SavedFileHasTheWrittenLayout)
{
    ASSERT_TRUE (manager().savePreset ("Layout", "Ambient"));
    const auto text = folder.getChildFile ("Ambient_Layout.qvlp").loadFileAsString();

    // The layout is an XML declaration, a blank line, the root with formatVersion first, CRLF line
    // endings only and two-space indentation.
    EXPECT_TRUE (
        text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<QuorvalePreset formatVersion=\"1\""));
    EXPECT_TRUE (text.endsWith ("</QuorvalePreset>\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    EXPECT_TRUE (text.contains ("\r\n  <PARAM id=\"on\" value=\"1.0\"/>\r\n"));

    // One PARAM per parameter of the state, in tree order, and no root properties.
    const auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    const auto state = processor->apvts.copyState();
    ASSERT_EQ (root->getNumChildElements(), state.getNumChildren());
    for (int i = 0; i < state.getNumChildren(); ++i)
        EXPECT_EQ (root->getChildElement (i)->getStringAttribute ("id"),
                   state.getChild (i).getProperty ("id").toString());
    // presetName is a property of the state root, and root properties are not written.
    EXPECT_FALSE (text.contains ("presetName"));
}

TEST_F (PresetSavingTest, ValueTextFormsReadBackExactly)
{
    juce::ValueTree state{"PARAMS"};
    setParamInTree (state, "mix", 0.3f);
    setParamInTree (state, "glut_size", 420.0f);
    setParamInTree (state, "out_gain", -12.0f);
    setParamInTree (state, "reso", 0.5f);
    setParamInTree (state, "drift", 0.0f);

    const auto document = PresetDocument::createUserDocument ("Forms", "Ambient", state);
    const auto text = document->toString();
    // 0.3f is written as the double closest to that float, with 15 significant digits
    // (0.300000011920929); whole numbers keep a trailing ".0".
    for (const auto* form : {R"(id="mix" value="0.300000011920929")", R"(id="glut_size" value="420.0")",
                             R"(id="out_gain" value="-12.0")", R"(id="reso" value="0.5")", R"(id="drift" value="0.0")"})
        EXPECT_TRUE (text.contains (form)) << form;

    const auto parsed = juce::parseXML (text);
    ASSERT_NE (parsed, nullptr);
    for (const auto* param : parsed->getChildIterator())
    {
        const auto id = param->getStringAttribute ("id");
        // The different fallbacks, -1 and -2, make a value that is missing on either side fail the
        // comparison.
        EXPECT_EQ (PresetDocument::readValue (*param).value_or (-1.0f), getParamFromTree (state, id, -2.0f)) << id;
    }
}

TEST_F (PresetSavingTest, SavedPresetLoadsBackItsSettings)
{
    for (const auto& [id, v] : std::initializer_list<std::pair<const char*, float>>{
             {"mix", 0.3f}, {"glut_size", 420.0f}, {"algorithm_b", 5.0f}, {"time_sync", 7.0f}, {"hpf", 333.0f}})
        set (id, v);
    const auto saved = snapshot();
    ASSERT_TRUE (manager().savePreset ("Round Trip", "Vocal"));

    manager().loadPreset (frozenPondIndex);
    // Frozen Pond sets a current index, so this loads "Round Trip"; otherwise -1 would load
    // nothing and the checks below would fail.
    manager().loadPreset (manager().getCurrentPresetIndex() >= 0 ? indexOfUserPreset ("Round Trip") : -1);

    EXPECT_EQ (manager().getCurrentPresetName(), "Round Trip");
    for (const auto& [id, v] : snapshot())
        EXPECT_FLOAT_EQ (v, saved.at (id)) << id;
}

TEST_F (PresetSavingTest, SavingTheSameNameAgainOverwritesTheFile)
{
    set ("mix", 0.2f);
    ASSERT_TRUE (manager().savePreset ("Pad", "Ambient"));
    set ("mix", 0.8f);
    // " Pad " trims to "Pad", so this second save lands in the same file.
    ASSERT_TRUE (manager().savePreset (" Pad ", "Ambient"));

    const auto files = filesIn (folder);
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0].getFileName(), "Ambient_Pad.qvlp");
    // One more than the 50 entries listed before any user save.
    EXPECT_EQ (listedNames().size(), 51);

    set ("mix", 0.5f);
    manager().loadPreset (indexOfUserPreset ("Pad"));
    EXPECT_FLOAT_EQ (value ("mix"), 0.8f);
}

TEST_F (PresetSavingTest, EmptyNameSavesNothing)
{
    // Empty text and text made only of whitespace both count as empty after trimming.
    for (const auto* name : {"", "   ", "\t\r\n "})
    {
        EXPECT_FALSE (manager().savePreset (name, "Ambient"));
        EXPECT_EQ (manager().getLastSaveFailure(), PresetSaveFailure::emptyName);
    }
    // A refused name does not even create the preset folder.
    EXPECT_FALSE (folder.exists());
    EXPECT_EQ (manager().getCurrentPresetName(), "Init");
}

TEST_F (PresetSavingTest, NoNameOrCategoryLeavesThePresetFolder)
{
    const std::pair<const char*, const char*> hostile[] = {
        {"..", ".."},
        {"../../..", "etc/passwd"},
        {"/", "/etc/passwd"},
        {"~", "x"},
        {"~root", "y"},
        {"C:\\Windows", "System32"},
        {"Live", "..\\..\\evil"},
        {"", "."},
        {"..", "/"},
        {"./", "./"},
        {"\\\\server\\share", "z"},
    };

    int expectedFiles = 0;
    // Pairs are listed as {category, name} but passed to savePreset as (name, category).
    for (const auto& [category, name] : hostile)
    {
        SCOPED_TRACE (juce::String (category) + " | " + name);
        // Every file name, however made, must land directly in the folder and keep the extension.
        const auto target = getUserPresetFile (folder, category, name);
        EXPECT_EQ (target.getParentDirectory(), folder);
        EXPECT_TRUE (target.getFileName().endsWith (".qvlp"));

        ASSERT_TRUE (manager().savePreset (name, category));
        ++expectedFiles;
        EXPECT_TRUE (target.existsAsFile());
        // Each save adds exactly one file, so no two of these pairs replace each other's file.
        EXPECT_EQ (filesIn (folder).size(), expectedFiles);
    }
}

TEST_F (PresetSavingTest, FailedSaveChangesNothing)
{
    manager().loadPreset (frozenPondIndex);

    // The folder cannot be created: a file stands where a parent folder belongs.
    companyFolder().getParentDirectory().createDirectory();
    companyFolder().replaceWithText ("in the way");
    EXPECT_FALSE (manager().savePreset ("Lost", "Ambient"));
    EXPECT_EQ (manager().getLastSaveFailure(), PresetSaveFailure::folderNotCreated);
    EXPECT_EQ (manager().getCurrentPresetName(), "Frozen Pond");
    // The list is unchanged at the 50 entries it had.
    EXPECT_EQ (manager().presets.size(), 50);
    companyFolder().deleteFile();

    // A folder that holds the file's name is never touched: the preset takes
    // the next free name.
    ASSERT_TRUE (folder.getChildFile ("Ambient_Lost.qvlp").createDirectory());
    folder.getChildFile ("Ambient_Lost.qvlp/keep.txt").replaceWithText ("kept");
    EXPECT_TRUE (manager().savePreset ("Lost", "Ambient"));
    EXPECT_TRUE (folder.getChildFile ("Ambient_Lost 2.qvlp").existsAsFile());
    EXPECT_EQ (filesIn (folder).size(), 2);
    EXPECT_EQ (folder.getChildFile ("Ambient_Lost.qvlp/keep.txt").loadFileAsString(), "kept");
}

namespace
{
// A text holding U+D800, which no well-formed text holds: a preset file
// would write it as a reference to a character that does not exist.
juce::String loneSurrogate()
{
    // Zero-terminated, as CharPointer_UTF32 reads up to the first 0.
    const juce::juce_wchar text[] = {0xd800, 0};
    return juce::String (juce::CharPointer_UTF32 (text));
}

// A name of `count` CJK characters, three UTF-8 bytes each.
juce::String cjkName (int count)
{
    return juce::String::repeatedString (juce::String::fromUTF8 ("\xe9\x9c\xa7"), count);
}

// Makes every file larger than `bytes` fail to grow, as a full disk does,
// while it exists.
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t bytes)
    {
        // With SIGXFSZ ignored, writing past the limit makes the write fail with an error instead
        // of ending the test process.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        // The previous limits are kept so that the destructor can restore them.
        getrlimit (RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~FileSizeLimit()
    {
        // Restores the limit before the signal handler, so no write happens under the old limit
        // with the signal still ignored.
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    rlimit previous{};
    void (*previousHandler) (int) = nullptr;
};
} // namespace

TEST_F (PresetSavingTest, LongNonLatinNamesSaveListAndLoadUnderACutFileName)
{
    // 200 repeats of a multi-byte UTF-8 character, too long for a file name of at most 255 bytes.
    const auto emoji = juce::String::repeatedString (juce::String::fromUTF8 ("\xf0\x9f\x8c\xb2"), 200);
    const juce::String names[] = {cjkName (200), emoji, juce::String::repeatedString ("x", 300)};

    float mix = 0.1f;
    for (const auto& name : names)
    {
        SCOPED_TRACE (name.length());
        set ("mix", mix);
        ASSERT_TRUE (manager().savePreset (name, "Ambient")) << (int) manager().getLastSaveFailure();

        const auto index = indexOfUserPreset (name);
        ASSERT_GE (index, 0);
        const auto file = manager().presets[index].file;
        // The file name is cut by UTF-8 bytes, not characters, to fit the usual 255-byte limit.
        EXPECT_LE (file.getFileName().getNumBytesAsUTF8(), 255u);
        // The file's stem must be a leading part of "Ambient_" plus the name, so the cut only
        // drops characters from the end.
        EXPECT_TRUE (juce::String ("Ambient_" + name).startsWith (file.getFileNameWithoutExtension()));
        // The full, uncut name is still stored inside the file.
        EXPECT_EQ (PresetFile::readUserEntry (file)->name, name);

        set ("mix", 0.9f);
        manager().loadPreset (index);
        EXPECT_FLOAT_EQ (value ("mix"), mix);
        EXPECT_EQ (manager().getCurrentPresetName(), name);
        // A different mix per name shows that each load reads its own file.
        mix += 0.2f;
    }
    EXPECT_EQ (filesIn (folder).size(), (int) std::size (names));

    // Two names that differ only past the cut share one file name: the second
    // takes the next free one, and both stay listed.
    ASSERT_TRUE (manager().savePreset (cjkName (201), "Ambient"));
    // The extra character falls past the cut, so both names produce one file name and the second
    // must get another.
    EXPECT_NE (manager().presets[indexOfUserPreset (cjkName (201))].file,
               manager().presets[indexOfUserPreset (cjkName (200))].file);
    EXPECT_EQ (filesIn (folder).size(), (int) std::size (names) + 1);
}

TEST_F (PresetSavingTest, NamesThatMakeTheSameFileNameNeverOverwriteEachOther)
{
    struct Save
    {
        juce::String name;
        float mix;
        const char* expectedFile;
    };
    // Long enough to be cut: both make one file name.
    const auto longA = cjkName (80) + "ab";
    // The ':' is dropped from file names, so longA and longB produce the same file name;
    // expectedFile is nullptr when the file name is not checked.
    const auto longB = cjkName (80) + "ab:";
    // "Pad: 1" and "Pad 1" both make "Pad 1", so the second takes " 2" and "Pad 1?" takes " 3";
    // saving a name again finds its own numbered file and replaces it.
    const Save saves[] = {
        {"Pad: 1", 0.1f, "Ambient_Pad 1.qvlp"},
        {"Pad 1", 0.2f, "Ambient_Pad 1 2.qvlp"},
        {"Pad 1?", 0.3f, "Ambient_Pad 1 3.qvlp"},
        {"Pad 1", 0.4f, "Ambient_Pad 1 2.qvlp"}, // its own file again: replaced
        {"Pad: 1", 0.5f, "Ambient_Pad 1.qvlp"},
        {longA, 0.6f, nullptr},
        {longB, 0.7f, nullptr},
    };

    for (const auto& save : saves)
    {
        SCOPED_TRACE (save.name);
        set ("mix", save.mix);
        ASSERT_TRUE (manager().savePreset (save.name, "Ambient"));

        const auto index = manager().getCurrentPresetIndex();
        ASSERT_GE (index, 0);
        const auto file = manager().presets[index].file;
        if (save.expectedFile != nullptr)
        {
            EXPECT_EQ (file.getFileName(), save.expectedFile);
        }
        EXPECT_LE (file.getFileName().getNumBytesAsUTF8(), 255u);
        EXPECT_EQ (PresetFile::readUserEntry (file)->name, save.name);
    }

    // Seven saves, two of them replacing earlier files, leave five files.
    EXPECT_EQ (filesIn (folder).size(), 5);
    for (const auto& [name, mix] : {std::pair<juce::String, float> ("Pad: 1", 0.5f),
                                    {"Pad 1", 0.4f},
                                    {"Pad 1?", 0.3f},
                                    {longA, 0.6f},
                                    {longB, 0.7f}})
    {
        manager().loadPreset (indexOfUserPreset (name));
        EXPECT_FLOAT_EQ (value ("mix"), mix) << name;
    }

    // A file that cannot be read is not this preset: it is left alone.
    writeUserFile ("Ambient_Broken.qvlp", "<QuorvalePreset");
    ASSERT_TRUE (manager().savePreset ("Broken", "Ambient"));
    EXPECT_EQ (folder.getChildFile ("Ambient_Broken.qvlp").loadFileAsString(), "<QuorvalePreset");
    EXPECT_TRUE (folder.getChildFile ("Ambient_Broken 2.qvlp").existsAsFile());
}

#if JUCE_LINUX
TEST_F (PresetSavingTest, AFolderThatTakesNoFilesOrAFullDiskFailsAndKeepsTheOldFile)
{
    set ("mix", 0.2f);
    ASSERT_TRUE (manager().savePreset ("Keep", "Live"));
    const auto kept = folder.getChildFile ("Live_Keep.qvlp");
    // Kept as text so the failed save below can be shown to leave it unchanged.
    const auto original = kept.loadFileAsString();

    // Writing stops short, as on a full disk: the old file stays whole and no
    // temporary is left.
    set ("mix", 0.9f);
    {
        // Limit in force only inside this block; the test expects the full document to be larger
        // than 1000 bytes, so writing it fails.
        const FileSizeLimit limit (1000);
        EXPECT_FALSE (manager().savePreset ("Keep", "Live"));
    }
    EXPECT_EQ (manager().getLastSaveFailure(), PresetSaveFailure::writeFailed);
    EXPECT_EQ (kept.loadFileAsString(), original);
    // Still one file: the failed write leaves no temporary beside the old file.
    EXPECT_EQ (filesIn (folder).size(), 1);

    // A folder in which no file can be created, even by root.
    folder.deleteRecursively();
    // The preset folder becomes a link to /proc, where creating a file fails.
    ASSERT_TRUE (juce::File ("/proc").createSymbolicLink (folder, true));
    EXPECT_FALSE (manager().savePreset ("Anything", "Live"));
    EXPECT_EQ (manager().getLastSaveFailure(), PresetSaveFailure::folderNotWritable);
    EXPECT_EQ (manager().getCurrentPresetName(), "Keep");
    // Removes only the link, not /proc.
    folder.deleteFile();
}
#endif

TEST_F (PresetSavingTest, ALinkAtThePresetsFileNameOccupiesItEvenWhenItLeadsNowhere)
{
    struct Case
    {
        const char* what;
        const char* linkTarget;
    };
    const Case cases[] = {
        {"a preset on a drive that is not mounted", "/media/not-mounted/Live_Pad.qvlp"},
        {"a link to itself", "Live_Pad.qvlp"},
        {"a loop of two links", "Live_Pad.qvlp.other"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        companyFolder().deleteRecursively();
        ASSERT_TRUE (folder.createDirectory().wasOk());
        const auto link = folder.getChildFile ("Live_Pad.qvlp");
        // The link sits at the preset's file name and resolves to nothing: its target is missing,
        // is the link itself, or loops through a second link.
        ASSERT_EQ (::symlink (c.linkTarget, link.getFullPathName().toRawUTF8()), 0);
        if (juce::String (c.linkTarget).endsWith (".other"))
            ::symlink ("Live_Pad.qvlp", folder.getChildFile ("Live_Pad.qvlp.other").getFullPathName().toRawUTF8());

        // The save takes the next free name, and saving again replaces that
        // file; the link is left as it was.
        for (const auto mix : {0.3f, 0.6f})
        {
            set ("mix", mix);
            ASSERT_TRUE (manager().savePreset ("Pad", "Live")) << (int) manager().getLastSaveFailure();
            // Both saves use " 2": the first creates it and the second finds it as this preset's
            // own file.
            EXPECT_EQ (manager().presets[manager().getCurrentPresetIndex()].file.getFileName(), "Live_Pad 2.qvlp");
        }
        EXPECT_EQ (link.getNativeLinkedTarget(), c.linkTarget);
        // No " 3" appears, so the second save did not treat its own " 2" as taken.
        EXPECT_FALSE (folder.getChildFile ("Live_Pad 3.qvlp").exists());
        EXPECT_EQ (listedNames().size(), 51) << "listed once";

        set ("mix", 0.1f);
        manager().loadPreset (indexOfUserPreset ("Pad"));
        EXPECT_FLOAT_EQ (value ("mix"), 0.6f);
    }
}

TEST_F (PresetSavingTest, ADocumentTheReaderWouldRefuseIsNotWrittenAndTheSaveSaysSo)
{
    // Past the first line of attributes the document grows byte for byte
    // with a name of plain letters, so the longest name that the reader still
    // takes back is known exactly.
    const auto letters = [] (int count) { return juce::String::repeatedString ("x", count); };
    juce::MemoryOutputStream sample;
    PresetDocument::createUserDocument (letters (1000), "Ambient", processor->apvts.copyState())->writeTo (sample, {});
    // The sample's size minus 1000 is what everything but the name takes, so maxFileBytes minus
    // that is the most letters a readable file can hold; if the sample were maxFileBytes - 50
    // bytes, the longest name would be 1050 letters.
    const auto longestReadable = 1000 + (int) (PresetFile::maxFileBytes - sample.getDataSize());

    struct Case
    {
        const char* what;
        juce::String name;
        PresetSaveFailure failure;
    };
    // 180000 quotes become 6 bytes each as &quot;, more than a megabyte of text; with both faults
    // present, nameTooLong is the one reported.
    const Case refused[] = {
        {"one byte too many", letters (longestReadable + 1), PresetSaveFailure::nameTooLong},
        {"a megabyte of text", letters (1 << 20), PresetSaveFailure::nameTooLong},
        {"180 000 double quotes, each written as &quot;", juce::String::repeatedString ("\"", 180000),
         PresetSaveFailure::nameTooLong},
        {"a lone surrogate, written as &#55296;", "Pad" + loneSurrogate(), PresetSaveFailure::nameUnreadable},
        {"too long, and a lone surrogate", letters (1 << 20) + loneSurrogate(), PresetSaveFailure::nameTooLong},
    };

    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.what);
        // A second attempt must refuse in the same way, so a failed first save leaves nothing that
        // changes the next.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            EXPECT_FALSE (manager().savePreset (c.name, "Ambient"));
            EXPECT_EQ (manager().getLastSaveFailure(), c.failure);
        }
        EXPECT_EQ (manager().getCurrentPresetName(), "Init");
        EXPECT_TRUE (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").isEmpty())
            << "neither the preset nor a temporary stays behind";
    }

    // One byte less is a file of exactly the bound, saved and listed.
    const auto longest = letters (longestReadable);
    ASSERT_TRUE (manager().savePreset (longest, "Ambient")) << (int) manager().getLastSaveFailure();
    const auto index = indexOfUserPreset (longest);
    ASSERT_GE (index, 0) << "saved but not listed";
    // The longest accepted name gives a file of exactly maxFileBytes.
    EXPECT_EQ (manager().presets[index].file.getSize(), (juce::int64) PresetFile::maxFileBytes);

    // Settings that no name makes readable: a host's project brought as many
    // entries as a state may hold, none of them a parameter, so the plug-in
    // adds its own to them and a preset file would hold too many elements.
    juce::XmlElement state ("PARAMS");
    state.setAttribute ("stateVersion", 2);
    // maxElements - 1 unknown entries, plus the plugin's own parameters added to them, make more
    // elements than a preset file may hold.
    for (int i = 1; i < XmlGate::maxElements; ++i)
    {
        auto* param = state.createNewChildElement ("PARAM");
        param->setAttribute ("id", "unknown" + juce::String (i));
        param->setAttribute ("value", 0.5);
    }
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (state, chunk);
    processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
    // The state must keep the unknown entries for the check below to mean anything.
    ASSERT_GT (processor->apvts.state.getNumChildren(), XmlGate::maxElements - 1) << "the state was taken";
    EXPECT_FALSE (manager().savePreset ("Pad", "Ambient"));
    // No name can help here, so the failure is unreadable rather than a name problem.
    EXPECT_EQ (manager().getLastSaveFailure(), PresetSaveFailure::unreadable);
}

TEST_F (PresetSavingTest, APresetInTheFileThatEarlierBuildsNamedUncutIsReplacedThere)
{
    // "Ambient_", 80 three-byte characters and ".qvlp": 253 bytes, a name
    // the file system takes, which earlier builds used as it was; the cut
    // that leaves room for " 999" now makes it 246 bytes.
    const auto name = cjkName (80);
    const auto earlier = folder.getChildFile ("Ambient_" + name + ".qvlp");
    ASSERT_EQ (earlier.getFileName().getNumBytesAsUTF8(), 253u);
    // The file name used now differs from the earlier uncut one.
    ASSERT_NE (getUserPresetFile (folder, "Ambient", name), earlier);

    struct Case
    {
        const char* what;
        juce::String nameInside;
        const char* categoryInside;
        bool isThisPreset;
    };
    // Only a file holding this exact name in this category counts as this preset's own file.
    const Case cases[] = {
        {"this preset", name, "Ambient", true},
        {"a preset of another category", name, "Drums", false},
        {"a preset of another name", name + "ab", "Ambient", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        companyFolder().deleteRecursively();
        ASSERT_TRUE (folder.createDirectory().wasOk());
        set ("mix", 0.2f);
        {
            // As the earlier build wrote it, straight to its name.
            juce::FileOutputStream out (earlier);
            ASSERT_TRUE (out.openedOk());
            PresetDocument::createUserDocument (c.nameInside, c.categoryInside, processor->apvts.copyState())
                ->writeTo (out, {});
        }
        manager().scanPresets();

        set ("mix", 0.7f);
        for (int save = 0; save < 2; ++save)
            ASSERT_TRUE (manager().savePreset (name, "Ambient"));

        const auto index = manager().getCurrentPresetIndex();
        ASSERT_GE (index, 0);
        const auto saved = manager().presets[index].file;
        EXPECT_EQ (saved == earlier, c.isThisPreset) << saved.getFileName();
        // One file when the earlier one was replaced, two when the save went to the new name
        // beside it.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), c.isThisPreset ? 1 : 2);
        EXPECT_EQ (PresetFile::readUserEntry (earlier)->name, c.nameInside) << "the earlier file still reads";

        int listed = 0;
        for (const auto& entry : manager().presets)
            listed += entry.name == name && entry.category == "Ambient" ? 1 : 0;
        // Exactly one entry is listed for this name in Ambient, whether the file was replaced or
        // added.
        EXPECT_EQ (listed, 1);
        set ("mix", 0.1f);
        manager().loadPreset (index);
        EXPECT_FLOAT_EQ (value ("mix"), 0.7f);
    }
}

TEST_F (PresetSavingTest, APresetThatHasAFileOfItsNamesIsSavedIntoThatFile)
{
    // What lies in the folder before "Pad" in Ambient is saved twice.
    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        const char* savedTo;
    };
    // Writes a file holding the preset "Pad" in Ambient under the given file name.
    const auto padIn = [this] (const char* fileName) { writeUserPreset (fileName, "Pad", "Ambient"); };
    const Case cases[] = {
        {"its file is \" 2\" since an empty file lay at its name, which has gone since",
         [&]
         {
             // An empty file takes the unnumbered name, so the first save goes to " 2"; after the
             // empty file is gone, later saves still go to " 2", which now holds this preset.
             writeUserFile ("Ambient_Pad.qvlp", "");
             ASSERT_TRUE (manager().savePreset ("Pad", "Ambient"));
             ASSERT_TRUE (folder.getChildFile ("Ambient_Pad.qvlp").deleteFile());
         },
         "Ambient_Pad 2.qvlp"},
        {"its file is \" 2\" since \"P/ad\" had its name, whose file has gone since",
         [&]
         {
             // "P/ad" loses its slash and takes "Ambient_Pad.qvlp", pushing "Pad" to " 2".
             ASSERT_TRUE (manager().savePreset ("P/ad", "Ambient"));
             ASSERT_TRUE (manager().savePreset ("Pad", "Ambient"));
             ASSERT_TRUE (folder.getChildFile ("Ambient_Pad.qvlp").deleteFile());
         },
         "Ambient_Pad 2.qvlp"},
        {"several of its names hold it, the first among them",
         [&]
         {
             padIn ("Ambient_Pad 2.qvlp");
             padIn ("Ambient_Pad.qvlp");
         },
         "Ambient_Pad.qvlp"},
        {"several of its names hold it, but not the first",
         [&]
         {
             // " 3" is expected over " 10", so the numbers compare by value, not as text; the
             // unnumbered file holds Pad in Drums, which is not this preset.
             padIn ("Ambient_Pad 10.qvlp");
             padIn ("Ambient_Pad 3.qvlp");
             writeUserPreset ("Ambient_Pad.qvlp", "Pad", "Drums");
         },
         "Ambient_Pad 3.qvlp"},
        // Files of other names are no file of its own, whatever they hold.
        {"only files of other names hold it",
         [&]
         {
             // " 02", " 2x" and "a pad" are not the unnumbered name or a " N" name, so "Pad" saves
             // to the unnumbered name.
             padIn ("Ambient_Pad 02.qvlp");
             padIn ("Ambient_Pad 2x.qvlp");
             padIn ("a pad.qvlp");
         },
         "Ambient_Pad.qvlp"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        companyFolder().deleteRecursively();
        ASSERT_TRUE (folder.createDirectory().wasOk());
        c.prepare();
        // Contents before the saves, so any change to a file other than the saved one can be
        // found.
        std::map<juce::String, juce::String> before;
        for (const auto& file : filesIn (folder))
            before[file.getFileName()] = file.loadFileAsString();

        for (const auto mix : {0.6f, 0.7f})
        {
            set ("mix", mix);
            ASSERT_TRUE (manager().savePreset ("Pad", "Ambient")) << (int) manager().getLastSaveFailure();
            EXPECT_EQ (manager().presets[manager().getCurrentPresetIndex()].file.getFileName(), c.savedTo);
        }

        // Only the preset's own file changed or came.
        juce::StringArray touched;
        // Files that were not there before read as an empty string here, so a new file other than
        // savedTo is reported only if it has content.
        for (const auto& file : filesIn (folder))
            if (const auto name = file.getFileName(); name != c.savedTo && before[name] != file.loadFileAsString())
                touched.add (name);
        for (const auto& [name, text] : before)
            if (!folder.getChildFile (name).existsAsFile())
                touched.add (name + " (gone)");
        EXPECT_TRUE (touched.isEmpty()) << touched.joinIntoString (", ");
        set ("mix", 0.1f);
        // Reloading the current entry must give the last saved mix, 0.7, not the 0.1 just set.
        manager().loadPreset (manager().getCurrentPresetIndex());
        EXPECT_FLOAT_EQ (value ("mix"), 0.7f);
    }
}
