// What tidying saving leftovers adds to a scan of the user preset folder,
// side by side with the reading of the user presets that every scan does.
#include "BenchSupport.h"
#include "presets/PresetDocument.h"
#include "presets/PresetFile.h"
#include "presets/SavingTemporary.h"

namespace
{
// A scratch folder of 30 saved presets and no leftovers, as after normal use.
struct PresetFolderFixture
{
    PresetFolderFixture()
    {
        folder.createDirectory();
        QuorvaleFXProcessor processor;
        for (int i = 0; i < 30; ++i)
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
} // namespace

BENCHMARK (PresetFolder_ReadUserEntries)->Unit (benchmark::kMicrosecond);
BENCHMARK (PresetFolder_RemoveStaleTemporaries)->Unit (benchmark::kMicrosecond);
