// What tidying saving leftovers adds to a scan of the user preset folder,
// side by side with the reading of the user presets that every scan does; and
// what the checks of a save cost beside the whole save.
#include "BenchSupport.h"
#include "presets/PresetDocument.h"
#include "presets/PresetFile.h"
#include "presets/PresetFileWriting.h"
#include "presets/PresetFolder.h"
#include "presets/SavingTemporary.h"

namespace
{
// A scratch folder of saved presets (30 unless told) and no leftovers, as
// after normal use.
struct PresetFolderFixture
{
    explicit PresetFolderFixture (int numPresets = 30)
    {
        folder.createDirectory();
        QuorvaleFXProcessor processor;
        for (int i = 0; i < numPresets; ++i)
        {
            const auto name = "Pad " + juce::String (i);
            PresetDocument::createUserDocument (name, "Ambient", processor.apvts.copyState())
                ->writeTo (folder.getChildFile ("Ambient_" + name + ".qvlp"));
        }
    }

    ~PresetFolderFixture() { folder.deleteRecursively(); }

    const juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("presetbench", "", false);
};

void PresetFolder_ReadUserEntries (benchmark::State& state)
{
    const PresetFolderFixture fixture;
    for (auto _ : state)
        for (const auto& file : fixture.folder.findChildFiles (juce::File::findFiles, false, "*.qvlp"))
            benchmark::DoNotOptimize (PresetFile::readUserEntry (file));
}

void PresetFolder_RemoveStaleTemporaries (benchmark::State& state)
{
    const PresetFolderFixture fixture;
    for (auto _ : state)
        SavingTemporary::removeStale (fixture.folder, juce::Time::getCurrentTime());
}

// Argument 0: an ordinary name. Argument 1: 80 three-byte characters, whose
// file name the cut for a number shortens, so that a save also looks for the
// file that earlier builds named uncut.
juce::String savedName (benchmark::State& state)
{
    return state.range (0) == 0 ? juce::String ("Pad 7")
                                : juce::String::repeatedString (juce::String::fromUTF8 ("\xe9\x9c\xa7"), 80);
}

// Saving a preset again over its own file, the usual save, in a folder of
// 30 presets (or argument 2's count): the document checked, the file found,
// written and renamed.
void PresetFolder_SaveAgain (benchmark::State& state)
{
    const PresetFolderFixture fixture (state.range (1));
    QuorvaleFXProcessor processor;
    const auto name = savedName (state);
    const auto document = PresetDocument::createUserDocument (name, "Ambient", processor.apvts.copyState());
    juce::File written;
    writeUserPresetFile (fixture.folder, "Ambient", name, *document, written);

    for (auto _ : state)
        benchmark::DoNotOptimize (writeUserPresetFile (fixture.folder, "Ambient", name, *document, written));
}

// The part of it that checks the written text against the reader's bounds.
void PresetFolder_SaveAgainReadabilityCheck (benchmark::State& state)
{
    QuorvaleFXProcessor processor;
    juce::MemoryOutputStream text;
    PresetDocument::createUserDocument (savedName (state), "Ambient", processor.apvts.copyState())->writeTo (text, {});

    for (auto _ : state)
        benchmark::DoNotOptimize (PresetFile::isReadableFileContent (text.getData(), text.getDataSize()));
}

// The part of it that finds the file, the earlier build's name included.
void PresetFolder_SaveAgainFileSearch (benchmark::State& state)
{
    const PresetFolderFixture fixture;
    QuorvaleFXProcessor processor;
    const auto name = savedName (state);
    juce::File written;
    writeUserPresetFile (fixture.folder, "Ambient", name,
                         *PresetDocument::createUserDocument (name, "Ambient", processor.apvts.copyState()), written);

    auto failure = PresetSaveFailure::none;
    for (auto _ : state)
        benchmark::DoNotOptimize (findFileForSaving (fixture.folder, "Ambient", name, failure));
}
} // namespace

BENCHMARK (PresetFolder_ReadUserEntries)->Unit (benchmark::kMicrosecond);
BENCHMARK (PresetFolder_RemoveStaleTemporaries)->Unit (benchmark::kMicrosecond);
BENCHMARK (PresetFolder_SaveAgain)->Args ({0, 30})->Args ({1, 30})->Args ({0, 1000})->Unit (benchmark::kMicrosecond);
BENCHMARK (PresetFolder_SaveAgainReadabilityCheck)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (PresetFolder_SaveAgainFileSearch)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
