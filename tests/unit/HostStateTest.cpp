/*
 * Checks how the processor saves and loads its host state. The parameter tree is written as a
 * PARAMS XML chunk stamped stateVersion 2 and read back with every value and root property kept.
 * Migration happens only when the stamp is missing. Chunks that fail any check leave the processor
 * exactly as it was, which the tests compare as text through describeState. legacyChunk builds the
 * unstamped form, and the last test covers setParamInTree and getParamFromTree, which match ids
 * with case counted.
 */
#include "TestSupport.h"
#include "engine/StateTree.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// A chunk as an older release wrote it: the tree without "stateVersion".
juce::MemoryBlock legacyChunk (std::initializer_list<std::pair<const char*, float>> params)
{
    // PARAM children with id and value attributes, and no stateVersion on the root.
    juce::XmlElement root ("PARAMS");
    for (const auto& [id, value] : params)
    {
        auto* child = root.createNewChildElement ("PARAM");
        child->setAttribute ("id", id);
        child->setAttribute ("value", value);
    }
    juce::MemoryBlock block;
    // JUCE's binary form of the element: a short header followed by the XML text.
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}
} // namespace

TEST (HostState, RoundTripKeepsEveryValueAndRootProperty)
{
    QuorvaleFXProcessor source;
    setParameter (source, "mix", 0.8f);
    setParameter (source, "algorithm", 7.0f);
    setParameter (source, "glut_pitch_b", -7.5f);
    setParameter (source, "bc_slices", 17.0f);
    setParameter (source, "sl_sync_b", 9.0f);
    // Root properties the processor does not define, such as somethingNewer, must survive as well.
    source.apvts.state.setProperty ("presetName", "Frozen Pond", nullptr);
    source.apvts.state.setProperty ("wetOnlyLock", true, nullptr);
    source.apvts.state.setProperty ("uiScale", 1.25, nullptr);
    source.apvts.state.setProperty ("somethingNewer", "kept", nullptr);

    const auto chunk = saveState (source);
    EXPECT_FALSE (source.apvts.state.hasProperty ("stateVersion")) << "only the saved copy is marked";

    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    EXPECT_EQ (xml->getIntAttribute ("stateVersion"), 2);

    QuorvaleFXProcessor target;
    loadState (target, chunk);
    // The loaded tree gains stateVersion=2, listed right after the last property the source set;
    // everything else matches.
    EXPECT_EQ (describeState (target),
               describeState (source).replace ("somethingNewer=kept;", "somethingNewer=kept;stateVersion=2;"));
    EXPECT_EQ (getParameter (target, "glut_pitch_b"), -7.5f);
    // The stamp stays on the loaded tree as a property.
    EXPECT_EQ (target.apvts.state["stateVersion"].toString(), "2");
}

TEST (HostState, LegacyStatesResetTheFiltersOnlyForAlgorithmsOtherThanTheFirst)
{
    struct Case
    {
        const char* what;
        std::initializer_list<std::pair<const char*, float>> params;
        float hpf, lpf, reso;
    };
    // Any algorithm above 0 resets hpf, lpf and reso to 20, 20000 and 0.707. Algorithm 0, or no
    // algorithm, keeps the chunk's filters, and 0.9 counts as 0.
    const Case cases[] = {
        {"algorithm 3", {{"algorithm", 3}, {"hpf", 400}, {"lpf", 3000}, {"reso", 1.3f}}, 20, 20000, 0.707f},
        {"algorithm 0", {{"algorithm", 0}, {"hpf", 400}, {"lpf", 3000}, {"reso", 1.3f}}, 400, 3000, 1.3f},
        {"no algorithm", {{"hpf", 400}, {"lpf", 3000}, {"reso", 1.3f}}, 400, 3000, 1.3f},
        {"algorithm 0.9 truncates", {{"algorithm", 0.9f}, {"hpf", 400}}, 400, 20000, 0.707f},
        {"hpf missing", {{"algorithm", 5}, {"lpf", 3000}}, 20, 20000, 0.707f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        QuorvaleFXProcessor processor;
        // Set before loading, so each case shows whether hpf came from the chunk or from the
        // reset. In "hpf missing" the reset to 20 also replaces this 999.
        setParameter (processor, "hpf", 999.0f);
        loadState (processor, legacyChunk (c.params));
        EXPECT_NEAR (getParameter (processor, "hpf"), c.hpf, 1.0e-3f);
        EXPECT_NEAR (getParameter (processor, "lpf"), c.lpf, 1.0e-2f);
        EXPECT_NEAR (getParameter (processor, "reso"), c.reso, 1.0e-6f);
        // Migrated states are stamped with the current version.
        EXPECT_EQ ((int) processor.apvts.state["stateVersion"], 2);
    }
}

TEST (HostState, VersionedStatesAreNotMigrated)
{
    juce::XmlElement root ("params"); // the tag is compared ignoring case
    // Any stamp, even 1, skips migration, so algorithm 4 keeps hpf 300.
    root.setAttribute ("stateVersion", 1);
    auto* algorithm = root.createNewChildElement ("PARAM");
    algorithm->setAttribute ("id", "algorithm");
    algorithm->setAttribute ("value", 4);
    auto* hpf = root.createNewChildElement ("PARAM");
    hpf->setAttribute ("id", "hpf");
    hpf->setAttribute ("value", 300);
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (root, chunk);

    QuorvaleFXProcessor processor;
    loadState (processor, chunk);
    EXPECT_EQ (getParameter (processor, "algorithm"), 4.0f);
    EXPECT_NEAR (getParameter (processor, "hpf"), 300.0f, 1.0e-3f);
    // The stamp is kept as it was, not raised to 2.
    EXPECT_EQ ((int) processor.apvts.state["stateVersion"], 1);
}

TEST (HostState, MissingParametersKeepTheirValueAndValuelessOnesTakeTheDefault)
{
    QuorvaleFXProcessor processor;
    setParameter (processor, "drift", 0.6f);
    setParameter (processor, "mix", 0.9f);

    juce::XmlElement root ("PARAMS");
    root.setAttribute ("stateVersion", 2);
    root.createNewChildElement ("PARAM")->setAttribute ("id", "mix"); // no value
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (root, chunk);
    loadState (processor, chunk);

    // drift is absent from the chunk, so it keeps 0.6.
    EXPECT_FLOAT_EQ (getParameter (processor, "drift"), 0.6f);
    // A PARAM without a value falls back to 0.35, not to the 0.9 set before.
    EXPECT_FLOAT_EQ (getParameter (processor, "mix"), 0.35f);
}

TEST (HostState, ChunksThatAreNotOursChangeNothing)
{
    QuorvaleFXProcessor processor;
    setParameter (processor, "mix", 0.6f);
    processor.apvts.state.setProperty ("presetName", "Mine", nullptr);
    // A text snapshot of every value and property, compared after each rejected load.
    const auto before = describeState (processor);
    const auto good = saveState (processor);

    // Copies a good chunk and changes some bytes of the copy.
    const auto withBytes = [] (const juce::MemoryBlock& block, std::function<void (juce::MemoryBlock&)> change)
    {
        auto copy = block;
        change (copy);
        return copy;
    };

    // Valid JUCE binary XML, but with a QuorvalePreset element rather than PARAMS.
    juce::XmlElement preset ("QuorvalePreset");
    juce::MemoryBlock presetChunk;
    juce::AudioProcessor::copyXmlToBinary (preset, presetChunk);

    // In JUCE's binary form bytes 0 to 3 hold a magic number and bytes 4 to 7 the text length. The
    // cases break the magic, the length, the text or the tag one at a time.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        {"empty", juce::MemoryBlock()},
        {"8 bytes", juce::MemoryBlock (good.getData(), 8)},
        {"wrong magic", withBytes (good, [] (auto& b) { static_cast<char*> (b.getData())[0] = 'X'; })},
        {"zero length", withBytes (good, [] (auto& b) { std::memset (static_cast<char*> (b.getData()) + 4, 0, 4); })},
        {"negative length",
         withBytes (good, [] (auto& b) { std::memset (static_cast<char*> (b.getData()) + 4, 0xff, 4); })},
        {"truncated XML", juce::MemoryBlock (good.getData(), good.getSize() / 2)},
        {"not XML", withBytes (good, [] (auto& b) { std::memset (static_cast<char*> (b.getData()) + 8, '#', 40); })},
        {"a preset document", presetChunk},
        {"random bytes", withBytes (juce::MemoryBlock (4096, true),
                                    [] (auto& b)
                                    {
                                        // Seeded, so the same 4096 bytes come out on every run.
                                        juce::Random random (3);
                                        for (size_t i = 0; i < b.getSize(); ++i)
                                            static_cast<juce::uint8*> (b.getData())[i] =
                                                (juce::uint8) random.nextInt (256);
                                    })},
    };

    for (const auto& [what, chunk] : cases)
    {
        // All cases load into the same processor, so one accepted chunk would also spoil every
        // later comparison.
        loadState (processor, chunk);
        EXPECT_EQ (describeState (processor), before) << what;
    }
}

TEST (HostState, TreeHelpersFindSetAndAppendByExactId)
{
    juce::ValueTree tree ("PARAMS");
    // The same id twice updates one child. "Mix" differs in case, so it adds a second child.
    setParamInTree (tree, "mix", 0.25f);
    setParamInTree (tree, "mix", 0.5f);
    setParamInTree (tree, "Mix", 0.75f);
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ (tree.getChild (0).getType().toString(), "PARAM");
    EXPECT_EQ (getParamFromTree (tree, "mix", -1.0f), 0.5f);
    EXPECT_EQ (getParamFromTree (tree, "Mix", -1.0f), 0.75f);
    // An absent id returns the given fallback.
    EXPECT_EQ (getParamFromTree (tree, "drift", -1.0f), -1.0f);

    juce::ValueTree invalid;
    // An invalid tree gains no child and stays invalid.
    setParamInTree (invalid, "mix", 1.0f);
    EXPECT_FALSE (invalid.isValid());
}
