// What the XML gate costs on real input, side by side with JUCE's plain
// reading of the same bytes: a saved host state and the factory bank. Then
// what documents made of many different names cost against ordinary ones of
// the same size and number: a project of six 1 MiB states, and a preset
// folder of a few thousand files, with made-up attribute or element names or
// the format's own names in other letter cases.
#include "BenchSupport.h"
#include "ChunkDocuments.h"
#include "engine/StateChunk.h"
#include "engine/XmlGate.h"
#include "presets/FactoryBank.h"
#include "presets/PresetDocument.h"
#include "presets/PresetFile.h"

#include <string>
#include <vector>

namespace
{
juce::MemoryBlock savedState()
{
    QuorvaleFXProcessor processor;
    processor.apvts.state.setProperty ("presetName", juce::String::fromUTF8 ("\xe9\x9c\xa7\xe3\x81\xae Pad"), nullptr);
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    return chunk;
}

void StateChunk_JuceReading (benchmark::State& state)
{
    const auto chunk = savedState();
    for (auto _ : state)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
        auto tree = juce::ValueTree::fromXml (*xml);
        benchmark::DoNotOptimize (tree);
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) chunk.getSize());
}

void StateChunk_GatedReading (benchmark::State& state)
{
    const auto chunk = savedState();
    for (auto _ : state)
    {
        auto tree = StateChunk::read (chunk.getData(), (int) chunk.getSize(), "PARAMS");
        benchmark::DoNotOptimize (tree);
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) chunk.getSize());
}

void FactoryBank_JuceReading (benchmark::State& state)
{
    for (auto _ : state)
        for (const auto* name : factoryResourceNames)
        {
            int size = 0;
            const auto* data = findNamedResource (name, size);
            benchmark::DoNotOptimize (juce::parseXML (juce::String::fromUTF8 (data, size)));
        }
}

void FactoryBank_GatedReading (benchmark::State& state)
{
    for (auto _ : state)
        for (const auto* name : factoryResourceNames)
        {
            int size = 0;
            const auto* data = findNamedResource (name, size);
            benchmark::DoNotOptimize (PresetFile::parseText (data, (size_t) size));
        }
}

// JUCE interns attribute and element names in a process-wide pool that it
// empties of unused names at most every 30 seconds; each iteration below
// stands for one project load or one folder scan, so the pool is emptied
// between iterations (untimed), as it would be between two of those.
void startWithEmptyNamePool (benchmark::State& state)
{
    state.PauseTiming();
    juce::StringPool::getGlobalPool().garbageCollect();
    state.ResumeTiming();
}

constexpr size_t documentBytes = XmlGate::maxDocumentBytes - 64;
constexpr int documentsPerProject = 6;

// A state as the plug-in saves it, its preset name grown to fill 1 MiB.
juce::MemoryBlock ordinaryMiBState()
{
    QuorvaleFXProcessor processor;
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (chunk.getData(), 4));
    processor.apvts.state.setProperty (
        "presetName", juce::String::repeatedString ("Pad ", (int) ((documentBytes - length) / 4)), nullptr);
    processor.getStateInformation (chunk);
    return chunk;
}

// Made-up names in no order, so that each lands anywhere in JUCE's sorted
// name pool, as an attacker's would; distinct for distinct numbers.
std::string madeUpName (const std::string& prefix, juce::uint32 number)
{
    return prefix + juce::String::toHexString ((int) (number * 2654435761u)).toStdString();
}

// A 1 MiB state of PARAM elements that carry, besides id and value, as many
// further attributes as fit, named "<prefix>0", "<prefix>1", ... up to
// distinctNames different names in all, used again and again.
juce::MemoryBlock namedMiBState (const std::string& prefix, int distinctNames)
{
    std::string text = "<PARAMS stateVersion=\"2\">";
    int next = 0;
    for (int element = 0; element < XmlGate::maxElements - 1 && text.size() < documentBytes - 4096; ++element)
    {
        text += "<PARAM id=\"mix\" value=\"0.5\"";
        for (int i = 0; i < XmlGate::maxAttributesPerElement - 2; ++i, next = (next + 1) % distinctNames)
            text += " " + madeUpName (prefix, (juce::uint32) next) + "=\"\"";
        text += "/>";
    }
    text += "</PARAMS>";
    return testing_support::binaryXmlChunk (text);
}

enum class Outcome
{
    read,
    refused
};

// Reads the six states; a state that is read or refused against expectation
// would make the figure measure something else, so the run stops there.
void readProject (benchmark::State& state, const std::vector<juce::MemoryBlock>& chunks, Outcome expected)
{
    for (const auto& chunk : chunks)
    {
        const auto tree = StateChunk::read (chunk.getData(), (int) chunk.getSize(), "PARAMS");
        if (tree.isValid() != (expected == Outcome::read))
            state.SkipWithError (expected == Outcome::read ? "a state was refused" : "a state was read");
    }
}

void reportBytes (benchmark::State& state, size_t chunkBytes)
{
    state.SetBytesProcessed ((int64_t) state.iterations() * documentsPerProject * (int64_t) chunkBytes);
}

void StateChunk_SixOrdinaryMiB (benchmark::State& state)
{
    const std::vector<juce::MemoryBlock> chunks (documentsPerProject, ordinaryMiBState());
    for (auto _ : state)
    {
        startWithEmptyNamePool (state);
        readProject (state, chunks, Outcome::read);
    }
    reportBytes (state, chunks.front().getSize());
}

// Six states that each hold as many different names as a state may (the
// made-up ones besides PARAMS, PARAM, stateVersion, id and value), none of
// them seen before.
void StateChunk_SixManyNamedMiB (benchmark::State& state)
{
    static int project = 0;
    size_t chunkBytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<juce::MemoryBlock> chunks;
        for (int i = 0; i < documentsPerProject; ++i)
            chunks.push_back (namedMiBState ("p" + std::to_string (project) + "d" + std::to_string (i) + "n",
                                             XmlGate::maxDistinctNames - 5));
        ++project;
        chunkBytes = chunks.front().getSize();
        juce::StringPool::getGlobalPool().garbageCollect();
        state.ResumeTiming();
        readProject (state, chunks, Outcome::read);
    }
    reportBytes (state, chunkBytes);
}

// The same shape as above with the same 62 names in every element and every
// state: what reading that many attributes costs whatever their names.
void StateChunk_SixFewNamedMiB (benchmark::State& state)
{
    const std::vector<juce::MemoryBlock> chunks (documentsPerProject,
                                                 namedMiBState ("n", XmlGate::maxAttributesPerElement - 2));
    for (auto _ : state)
    {
        startWithEmptyNamePool (state);
        readProject (state, chunks, Outcome::read);
    }
    reportBytes (state, chunks.front().getSize());
}

// Six states of a new name for every attribute, about 70 000 each: refused.
void StateChunk_SixFloodingMiB (benchmark::State& state)
{
    std::vector<juce::MemoryBlock> chunks;
    for (int i = 0; i < documentsPerProject; ++i)
        chunks.push_back (namedMiBState ("d" + std::to_string (i) + "n", 1 << 30));
    for (auto _ : state)
    {
        startWithEmptyNamePool (state);
        readProject (state, chunks, Outcome::refused);
    }
    reportBytes (state, chunks.front().getSize());
}

// Made once, removed when the benchmark binary ends.
const auto benchFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("quorvale-bench-" + juce::Uuid().toDashedString());

struct RemoveBenchFolder
{
    ~RemoveBenchFolder() { benchFolder.deleteRecursively(); }
} removeBenchFolder;

enum class Names
{
    ordinary,         // as the plug-in saves them
    madeUpAttributes, // made-up attribute names spread over the PARAM elements
    madeUpElements,   // made-up empty elements inside the root
    otherLetterCases, // the format's tags, spelt in letter cases of their own
};

// The format's tag in the letter case that the bits of number give.
juce::String spelt (const juce::String& tag, int number)
{
    juce::String result;
    for (int i = 0; i < tag.length(); ++i)
    {
        const auto c = juce::String::charToString (tag[i]);
        result += ((number >> (i % 16)) & 1) != 0 ? c.toUpperCase() : c.toLowerCase();
    }
    return result;
}

// A folder of presets as the plug-in saves them, each under its own name;
// made-up names, different in every file and as many as the gate lets a
// document hold, or tags in other letter cases, each file its own.
juce::File presetFolder (int numFiles, Names names)
{
    const auto folder =
        benchFolder.getChildFile ("names-" + juce::String ((int) names) + "-" + juce::String (numFiles));
    if (folder.isDirectory())
        return folder;

    QuorvaleFXProcessor processor;
    const auto saved = PresetDocument::createUserDocument ("Copy", "Texture", processor.apvts.state);
    folder.createDirectory();
    for (int file = 0; file < numFiles; ++file)
    {
        auto document = std::make_unique<juce::XmlElement> (*saved);
        document->setAttribute ("name", "Copy " + juce::String (file));
        const auto params = document->getNumChildElements();
        const auto numMadeUp = XmlGate::maxDistinctNames - 16; // the format's own are 9
        const auto prefix = "f" + std::to_string (file) + "n";

        if (names == Names::madeUpAttributes)
            for (int i = 0; i < numMadeUp; ++i)
                document->getChildElement (i % params)
                    ->setAttribute (juce::String (madeUpName (prefix, (juce::uint32) i)), juce::String());

        if (names == Names::madeUpElements)
            for (int i = 0; i < numMadeUp; ++i)
                document->createNewChildElement (juce::String (madeUpName (prefix, (juce::uint32) i)));

        if (names == Names::otherLetterCases)
        {
            document->setTagName (spelt (PresetDocument::rootTag, file));
            for (auto* param : document->getChildIterator())
                param->setTagName (spelt (PresetDocument::paramTag, file));
        }

        document->writeTo (folder.getChildFile ("Copy " + juce::String (file) + PresetDocument::fileExtension));
    }
    return folder;
}

void scanFolder (benchmark::State& state, Names names)
{
    const auto folder = presetFolder ((int) state.range (0), names);
    for (auto _ : state)
    {
        startWithEmptyNamePool (state);
        int listed = 0;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.qvlp"))
            listed += PresetFile::readUserEntry (file).has_value() ? 1 : 0;
        if (listed != state.range (0))
            state.SkipWithError ("a preset was not listed");
    }
}

void PresetFolder_ScanOrdinary (benchmark::State& state) { scanFolder (state, Names::ordinary); }
void PresetFolder_ScanManyNamed (benchmark::State& state) { scanFolder (state, Names::madeUpAttributes); }
void PresetFolder_ScanManyElementNames (benchmark::State& state) { scanFolder (state, Names::madeUpElements); }
void PresetFolder_ScanOtherLetterCases (benchmark::State& state) { scanFolder (state, Names::otherLetterCases); }

} // namespace

BENCHMARK (StateChunk_JuceReading);
BENCHMARK (StateChunk_GatedReading);
BENCHMARK (FactoryBank_JuceReading);
BENCHMARK (FactoryBank_GatedReading);
BENCHMARK (StateChunk_SixOrdinaryMiB)->Unit (benchmark::kMillisecond);
BENCHMARK (StateChunk_SixFewNamedMiB)->Unit (benchmark::kMillisecond);
BENCHMARK (StateChunk_SixManyNamedMiB)->Unit (benchmark::kMillisecond);
BENCHMARK (StateChunk_SixFloodingMiB)->Unit (benchmark::kMillisecond);
BENCHMARK (PresetFolder_ScanOrdinary)->Arg (200)->Arg (2000)->Unit (benchmark::kMillisecond);
BENCHMARK (PresetFolder_ScanManyNamed)->Arg (200)->Arg (2000)->Unit (benchmark::kMillisecond);
BENCHMARK (PresetFolder_ScanManyElementNames)->Arg (200)->Arg (2000)->Unit (benchmark::kMillisecond);
BENCHMARK (PresetFolder_ScanOtherLetterCases)->Arg (200)->Arg (2000)->Unit (benchmark::kMillisecond);
