// Loads the built .vst3 bundle through JUCE's VST3 hosting, as a DAW does, and
// checks what a host sees of it.
#include "ChunkDocuments.h"
#include "HangGuard.h"
#include "LimitedAddressSpace.h"
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
// Every fixture, and every second host a test creates, loads this same built bundle.
const juce::File bundleFile{QUORVALE_BUNDLE_PATH};

// Each test gets a fresh PluginHost loaded at 48 kHz with 512-sample blocks. A failed load ends
// the test in SetUp, with the host's error text.
class BundleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto error = pluginHost.load (bundleFile, 48000.0, 512);
        ASSERT_TRUE (error.isEmpty()) << error;
    }

    // Returns null when findParameter reports a negative index, that is, no match.
    juce::AudioProcessorParameter* parameterNamed (const juce::String& name)
    {
        const auto index = pluginHost.findParameter (name);
        return index >= 0 ? pluginHost.getInstance()->getParameters()[index] : nullptr;
    }

    // The host wraps the plug-in's chunk (what its component stores, JUCE's
    // trailer included) in a document of its own. These reach into that
    // document to hand the plug-in a chunk of the test's making.
    std::vector<float> parameterValues() const
    {
        // Normalised values in host order. Tests compare these snapshots exactly to show that a
        // call changed nothing.
        std::vector<float> values;
        for (auto* parameter : pluginHost.getInstance()->getParameters())
            values.push_back (parameter->getValue());
        return values;
    }

    host::PluginHost pluginHost;
};

TEST_F (BundleTest, PresentsItsIdentityBusesAndTimingToTheHost)
{
    const auto& description = pluginHost.getDescription();
    EXPECT_EQ (description.name, "Quorvale FX");
    EXPECT_EQ (description.manufacturerName, "Studio Tavri");
    EXPECT_EQ (description.version, "2.0.1");
    EXPECT_EQ (description.category, "Fx");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);

    auto* instance = pluginHost.getInstance();
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    // The bundle must report no latency and a tail of 5 seconds.
    EXPECT_EQ (instance->getLatencySamples(), 0);
    EXPECT_DOUBLE_EQ (instance->getTailLengthSeconds(), 5.0);

    ASSERT_EQ (instance->getBusCount (true), 1);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance->getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (instance->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

TEST_F (BundleTest, ExposesTheParametersInOrderPlusOnlyTheWrappersBypass)
{
    const auto& parameters = pluginHost.getInstance()->getParameters();
    // 116 plug-in parameters plus the wrapper's bypass. From index 12 on, slot B mirrors slot A 53
    // places later: Delay Time goes from 13 to 66, and TIME Sync from 58 to 111.
    ASSERT_EQ (parameters.size(), 117);

    const std::pair<int, const char*> landmarks[] = {
        {0, "On"},
        {10, "Scale"},
        {11, "Algorithm"},
        {12, "Stereo Width"},
        {13, "Delay Time"},
        {57, "Pitch"},
        {58, "TIME Sync"},
        {62, "SL Sync"},
        {63, "B: Algorithm"},
        {64, "B: Blend"},
        {65, "B: Stereo Width"},
        {66, "B: Delay Time"},
        {111, "B: TIME Sync"},
        {115, "B: SL Sync"},
        {116, "Bypass"},
    };
    for (const auto& [index, name] : landmarks)
        EXPECT_EQ (parameters[index]->getName (64), name) << "index " << index;

    // The check fails if any parameter name contains "program" or "MIDI CC".
    for (auto* parameter : parameters)
    {
        const auto name = parameter->getName (64);
        EXPECT_FALSE (name.containsIgnoreCase ("program")) << name;
        EXPECT_FALSE (name.containsIgnoreCase ("MIDI CC")) << name;
    }

    // The last parameter must be the same object the host treats as its bypass.
    EXPECT_EQ (pluginHost.getBypassParameter(), parameters[116]);
}

TEST_F (BundleTest, AcceptsMatchingMonoOrStereoLayoutsOnly)
{
    struct Case
    {
        int inputs, outputs;
        bool accepted;
    };
    // Only equal channel counts of 1 or 2 may be accepted. Unequal or wider layouts must be
    // refused.
    const Case cases[] = {{1, 1, true}, {2, 2, true}, {1, 2, false}, {2, 1, false}, {4, 4, false}, {6, 6, false}};

    for (const auto& c : cases)
        EXPECT_EQ (pluginHost.setChannelLayout (c.inputs, c.outputs), c.accepted)
            << c.inputs << " in, " << c.outputs << " out";

    // After the refusals, stereo must still be accepted.
    ASSERT_TRUE (pluginHost.setChannelLayout (2, 2));
}

TEST_F (BundleTest, ProcessesAudioWithinTheLimiterCeiling)
{
    host::RenderSettings settings;
    const auto input = host::makeDemoSignal (settings.sampleRate, 2.0);

    // Fully wet output with 12 dB of gain. The peak must still stay at or under the bound.
    pluginHost.setParameterText (pluginHost.findParameter ("Mix"), "1");
    pluginHost.setParameterText (pluginHost.findParameter ("Output Gain"), "12");
    const auto result = pluginHost.render (input, settings);

    ASSERT_EQ (result.output.getNumSamples(), input.getNumSamples());
    EXPECT_GT (result.rms, 0.01f);
    EXPECT_LE (result.peak, 0.96605086f);

    // Mean absolute difference on the left channel. Anything at or below 0.01 would mean the input
    // is passing through almost untouched.
    double difference = 0.0;
    for (int i = 0; i < input.getNumSamples(); ++i)
        difference += std::abs (result.output.getSample (0, i) - input.getSample (0, i));
    EXPECT_GT (difference / input.getNumSamples(), 0.01) << "the output should not be the input";
}

TEST_F (BundleTest, MonoLayoutProcessesOneChannel)
{
    ASSERT_TRUE (pluginHost.setChannelLayout (1, 1));
    host::RenderSettings settings;
    const auto input = host::makeDemoSignal (settings.sampleRate, 1.0, 1);
    const auto result = pluginHost.render (input, settings);

    EXPECT_EQ (result.output.getNumChannels(), 1);
    EXPECT_GT (result.rms, 0.01f);
}

TEST_F (BundleTest, CarriesItsStateToAnotherInstanceThroughTheHost)
{
    const std::pair<const char*, const char*> settings[] = {
        {"Mix", "0.8"}, {"Algorithm", "GLACIERS"}, {"B: Algorithm", "BARCODE"}, {"Highpass", "120"}, {"Drift", "0.25"},
    };
    for (const auto& [name, value] : settings)
        ASSERT_TRUE (pluginHost.setParameterText (pluginHost.findParameter (name), value)) << name;

    const auto state = pluginHost.getState();
    // The state must be more than just a header's worth of bytes.
    ASSERT_GT (state.getSize(), 8u);

    host::PluginHost other;
    ASSERT_TRUE (other.load (bundleFile).isEmpty());
    // The second host loads with its default settings and then takes the first host's state.
    other.setState (state);

    const auto& mine = pluginHost.getInstance()->getParameters();
    const auto& theirs = other.getInstance()->getParameters();
    ASSERT_EQ (mine.size(), theirs.size());
    for (int i = 0; i < mine.size(); ++i)
        EXPECT_NEAR (theirs[i]->getValue(), mine[i]->getValue(), 1.0e-6f) << mine[i]->getName (64);

    // Choice parameters are also compared by their display text, not only by normalised value.
    EXPECT_EQ (theirs[pluginHost.findParameter ("Algorithm")]->getCurrentValueAsText(), "GLACIERS");
    EXPECT_EQ (theirs[pluginHost.findParameter ("B: Algorithm")]->getCurrentValueAsText(), "BARCODE");
    EXPECT_EQ (theirs[pluginHost.findParameter ("Highpass")]->getCurrentValueAsText().getFloatValue(), 120.0f);
}

TEST_F (BundleTest, CommandLineAssignmentsSetParametersByNameOrIndex)
{
    struct Accepted
    {
        const char* assignment;
        const char* key;
        float value;
    };
    // Names may carry spaces around them and around '=', and a bare number selects a parameter by
    // index.
    const Accepted accepted[] = {
        {"Mix=0.8", "Mix", 0.8f},
        {" Delay Time = 500", "Delay Time", 500.0f},
        {"14=0.6", "14", 0.6f},
    };
    for (const auto& [assignment, key, value] : accepted)
    {
        ASSERT_EQ (pluginHost.applyAssignment (assignment), "") << assignment;
        ASSERT_GE (pluginHost.findParameter (key), 0) << key;
        const auto* parameter = pluginHost.getInstance()->getParameters()[pluginHost.findParameter (key)];
        // The tolerance is relative: 1e-4 of the expected value.
        EXPECT_NEAR (parameter->getCurrentValueAsText().getFloatValue(), value, value * 1.0e-4f) << assignment;
    }
    ASSERT_EQ (pluginHost.applyAssignment ("Algorithm=GLUT"), "");
    EXPECT_EQ (parameterNamed ("Algorithm")->getCurrentValueAsText(), "GLUT");

    // A rejected assignment names the key the user typed and changes nothing.
    const std::pair<const char*, const char*> rejected[] = {
        {"Nope=1", "Nope"}, {"Mix", "Mix"},
        {"999=1", "999"},   {"Feedback=0.5", "Feedback"}, // several algorithms have one
        {"=1", ""},
    };
    for (const auto& [assignment, key] : rejected)
        EXPECT_EQ (pluginHost.applyAssignment (assignment),
                   "unknown or ambiguous parameter '" + juce::String (key) + "'")
            << assignment;
    // Mix still reads 0.8, so none of the rejected lines touched it.
    EXPECT_NEAR (parameterNamed ("Mix")->getCurrentValueAsText().getFloatValue(), 0.8f, 1.0e-4f);
}

TEST_F (BundleTest, HostileStateChunksLeaveThePlugInWorking)
{
    ASSERT_TRUE (pluginHost.setParameterText (pluginHost.findParameter ("Mix"), "0.8"));
    ASSERT_TRUE (pluginHost.setParameterText (pluginHost.findParameter ("Algorithm"), "GLUT"));

    // Only the plug-in's part of the host's document is replaced.
    const auto good = pluginHost.getState();
    // The component chunk must be substantial, so that swapping it for a hostile one is a real
    // change.
    ASSERT_GT (testing_support::componentChunkOf (good).getSize(), 8u);

    const auto& parameters = pluginHost.getInstance()->getParameters();
    const auto before = parameterValues();

    for (const auto& [what, text] : testing_support::hostileDocuments ("PARAMS"))
    {
        SCOPED_TRACE (what);
        // Each hostile text is packed as a binary XML chunk and placed into the good host
        // document, leaving the host's own parts unchanged.
        const auto hostChunk = testing_support::withComponentChunk (good, testing_support::binaryXmlChunk (text));

        {
            // The guard covers only the setState call. The render below lies outside it.
            const testing_support::HangGuard guard (what);
            pluginHost.setState (hostChunk);
        }

        // Exact equality: a hostile document must not move any normalised value at all.
        for (int i = 0; i < parameters.size(); ++i)
            EXPECT_EQ (parameters[i]->getValue(), before[(size_t) i]) << parameters[i]->getName (64);

        // After each hostile load the plug-in still produces non-silent output within the same
        // peak bound.
        host::RenderSettings settings;
        const auto result = pluginHost.render (host::makeDemoSignal (settings.sampleRate, 0.5), settings);
        EXPECT_GT (result.rms, 0.01f);
        EXPECT_LE (result.peak, 0.96605086f);
    }

    // Its own state still carries over to another instance.
    host::PluginHost other;
    ASSERT_TRUE (other.load (bundleFile).isEmpty());
    other.setState (pluginHost.getState());
    // The Mix value set before the hostile loads must survive into another instance.
    const auto mix = pluginHost.findParameter ("Mix");
    EXPECT_EQ (other.getInstance()->getParameters()[mix]->getValue(), parameters[mix]->getValue());
}

// The chunk that JUCE's VST3 wrapper stores: the plug-in's part, a 64-bit
// zero, the wrapper's private tree (the host's bypass), that tree's size as a
// 64-bit number, and "JUCEPrivateData". A project file can hold any of it.
struct WrapperChunk
{
    // The stream writes this text without a terminator, so it takes the last 15 bytes of the
    // chunk. That is why the size arithmetic below subtracts 15.
    static constexpr const char* magic = "JUCEPrivateData";
    // Type markers of JUCE's binary values.
    static constexpr juce::uint8 stringMarker = 5, binaryMarker = 8;

    static juce::MemoryBlock pluginPartOf (const juce::MemoryBlock& chunk)
    {
        // Reads a little-endian 32-bit text length at byte offset 4. The plug-in part is 8 header
        // bytes, that text and one terminating byte: a length of 1000 gives 1009 bytes.
        const auto textLength =
            (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (chunk.getData(), 4));
        return {chunk.getData(), 8 + textLength + 1};
    }

    // claimedSize may disagree with privateData's real size, which is how the size-checking cases
    // are built.
    static juce::MemoryBlock make (const juce::MemoryBlock& pluginPart, const juce::MemoryBlock& privateData,
                                   juce::uint64 claimedSize)
    {
        juce::MemoryOutputStream out;
        out << pluginPart;
        // The 64-bit zero that separates the plug-in part from the private tree.
        out.writeInt64 (0);
        out << privateData;
        out.writeInt64 ((juce::int64) claimedSize);
        out << magic;
        return out.getMemoryBlock();
    }

    static juce::MemoryBlock make (const juce::MemoryBlock& pluginPart, const juce::MemoryBlock& privateData)
    {
        // The honest form: the claimed size equals the real size of the private tree.
        return make (pluginPart, privateData, privateData.getSize());
    }

    // Private trees built to hurt JUCE's binary tree reader.
    static juce::MemoryBlock hugePropertyCount()
    {
        // The tree's type name, then a property count of 2^31 - 1 with no properties after it, so
        // the data ends right after the count.
        juce::MemoryOutputStream out;
        out.writeString ("JUCEPrivateData");
        out.writeCompressedInt (std::numeric_limits<int>::max());
        return out.getMemoryBlock();
    }

    // A single "Bypass" property whose value claims an array of 2^31 - 1 elements but holds no
    // element bytes at all.
    static juce::MemoryBlock hugeArrayProperty()
    {
        juce::MemoryOutputStream out;
        out.writeString ("JUCEPrivateData");
        out.writeCompressedInt (1);
        out.writeString ("Bypass");
        out.writeCompressedInt (6);                               // the value's size, which the reader does not check
        out.writeByte (7);                                        // an array...
        out.writeCompressedInt (std::numeric_limits<int>::max()); // ...of this many elements
        return out.getMemoryBlock();
    }

    static juce::MemoryBlock deeplyNestedChildren()
    {
        juce::MemoryOutputStream out;
        out.writeString ("JUCEPrivateData");
        // Each level declares no properties and one child, and that child starts the next level.
        // The stream ends after the last type name, with no closing counts.
        for (int level = 0; level < 300000; ++level)
        {
            out.writeCompressedInt (0); // no properties
            out.writeCompressedInt (1); // one child...
            out.writeString ("a");      // ...whose type is "a"
        }
        return out.getMemoryBlock();
    }

    // Claims `count` children and holds one, as small as a child can be.
    static juce::MemoryBlock claimedChildren (int count)
    {
        juce::MemoryOutputStream out;
        out.writeString ("JUCEPrivateData");
        out.writeCompressedInt (0);
        out.writeCompressedInt (count);
        out.writeString ("a");
        out.writeCompressedInt (0);
        out.writeCompressedInt (0);
        return out.getMemoryBlock();
    }

    // "Bypass" once for each value given, each laid out as var::writeToStream
    // does: its size, a type marker, its bytes.
    static juce::MemoryBlock bypassValues (std::initializer_list<juce::MemoryBlock> encodedValues)
    {
        juce::MemoryOutputStream out;
        out.writeString ("JUCEPrivateData");
        out.writeCompressedInt ((int) encodedValues.size());
        for (const auto& value : encodedValues)
        {
            out.writeString ("Bypass");
            out << value;
        }
        out.writeCompressedInt (0);
        return out.getMemoryBlock();
    }

    // The value serialised by juce::var itself, ready to pass to bypassValues.
    static juce::MemoryBlock encoded (const juce::var& value)
    {
        juce::MemoryOutputStream out;
        value.writeToStream (out);
        return out.getMemoryBlock();
    }

    // A hand-built value whose claimed size need not match the marker and bytes that follow it.
    static juce::MemoryBlock encoded (int claimedSize, juce::uint8 marker, std::vector<juce::uint8> bytes)
    {
        juce::MemoryOutputStream out;
        out.writeCompressedInt (claimedSize);
        out.writeByte ((char) marker);
        out.write (bytes.data(), bytes.size());
        return out.getMemoryBlock();
    }

    // "Bypass" on, behind a property whose name is not UTF-8 (e9 00) and one
    // whose name is empty, each with a value of its own.
    static juce::MemoryBlock bypassBehindUnreadableNames()
    {
        juce::MemoryOutputStream out;
        out.writeString ("JUCEPrivateData");
        // Three properties: the unreadable name, the empty name and then "Bypass". This checks
        // that the reader still reaches "Bypass" after the two odd names.
        out.writeCompressedInt (3);
        out.writeByte ((char) 0xe9);
        out.writeByte (0);
        juce::var ("a value of its own").writeToStream (out);
        out.writeString ("");
        juce::var (7).writeToStream (out);
        out.writeString ("Bypass");
        juce::var (true).writeToStream (out);
        // Zero children closes the tree.
        out.writeCompressedInt (0);
        return out.getMemoryBlock();
    }

    // A property count of -2^31: the sign bit set on the four bytes of 2^31.
    static juce::MemoryBlock propertyCountOfMinusTwoToThe31()
    {
        juce::MemoryOutputStream out;
        out.writeString ("JUCEPrivateData");
        for (const auto byte : {0x84, 0x00, 0x00, 0x00, 0x80})
            out.writeByte ((char) byte);
        return out.getMemoryBlock();
    }

    static juce::MemoryBlock manyDistinctNames()
    {
        juce::MemoryOutputStream out;
        out.writeString ("JUCEPrivateData");
        // 100 000 properties named "n0" to "n99999", each set to true, then zero children. None of
        // them is "Bypass".
        constexpr int count = 100000;
        out.writeCompressedInt (count);
        for (int i = 0; i < count; ++i)
        {
            out.writeString ("n" + juce::String (i));
            juce::var (true).writeToStream (out);
        }
        out.writeCompressedInt (0);
        return out.getMemoryBlock();
    }
};

TEST_F (BundleTest, DamagedOrHostileWrapperTrailersNeitherCrashNorStallThePlugIn)
{
    auto* bypass = pluginHost.getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    ASSERT_TRUE (pluginHost.setParameterText (pluginHost.findParameter ("Mix"), "0.3"));
    // The saved state holds Mix 0.3 with the host's bypass on, so a full load restores both of
    // them.
    bypass->setValueNotifyingHost (1.0f);
    const auto savedHostState = pluginHost.getState();
    const auto mixWhenSaved = parameterNamed ("Mix")->getValue();

    ASSERT_TRUE (pluginHost.setParameterText (pluginHost.findParameter ("Mix"), "0.8"));
    bypass->setValueNotifyingHost (0.0f);
    // The starting point for the cases that should load: Mix 0.8 with bypass off, so a load shows
    // up as Mix returning to 0.3.
    const auto currentHostState = pluginHost.getState();
    const auto current = parameterValues();

    // A chunk that must be refused finds the host's bypass on: a wrapper that
    // reads any of a damaged trailer sets the bypass from it, off unless what
    // it read holds "Bypass".
    bypass->setValueNotifyingHost (1.0f);
    // Mix 0.8 with bypass on, the starting point for cases that should be refused.
    const auto bypassedHostState = pluginHost.getState();
    const auto bypassed = parameterValues();

    const auto saved = testing_support::componentChunkOf (savedHostState);
    const auto pluginPart = WrapperChunk::pluginPartOf (saved);
    // The private tree lies after the plug-in part and the 8 zero bytes, and before the 8-byte
    // size and the 15-byte magic.
    const auto privateData = juce::MemoryBlock (juce::addBytesToPointer (saved.getData(), pluginPart.getSize() + 8),
                                                saved.getSize() - pluginPart.getSize() - 8 - 8 - 15);
    // Rebuilding the saved chunk from its parts must give it back byte for byte. Only then do the
    // damaged variants below differ from it in just the intended way.
    ASSERT_EQ (WrapperChunk::make (pluginPart, privateData), saved) << "the chunk is laid out as the test expects";

    enum class Outcome
    {
        refused,             // nothing changes
        loadedWithoutBypass, // the plug-in's settings load, the host's bypass stays off
        loadedAnyBypass,     // the settings load; what a damaged trailer makes of the bypass is its own affair
        loaded,              // settings and bypass load
    };
    struct Case
    {
        const char* what;
        juce::MemoryBlock chunk;
        Outcome outcome;
    };
    // The exact size of the private tree in the saved chunk. Claiming one more byte than this must
    // be refused.
    const auto fitsExactly = saved.getSize() - 8 - 8 - 15;
    // Setting a property twice compares the two values.
    const auto emptyBinary = WrapperChunk::encoded (juce::var (juce::MemoryBlock()));
    const Case cases[] = {
        {"the chunk as saved", saved, Outcome::loaded},
        {"trailer size 2^32 + 64", WrapperChunk::make (pluginPart, privateData, (1ull << 32) + 64), Outcome::refused},
        {"trailer size the chunk's size + 100", WrapperChunk::make (pluginPart, privateData, saved.getSize() + 100),
         Outcome::refused},
        {"trailer size one byte more than the chunk holds",
         WrapperChunk::make (pluginPart, privateData, fitsExactly + 1), Outcome::refused},
        {"no plug-in part, and a trailer claiming 500 bytes that holds 20",
         WrapperChunk::make ({}, juce::MemoryBlock (20, true), 500), Outcome::refused},
        {"a property count of 2^31 - 1 in a few bytes",
         WrapperChunk::make (pluginPart, WrapperChunk::hugePropertyCount()), Outcome::loadedWithoutBypass},
        {"an array property of 2^31 - 1 elements", WrapperChunk::make (pluginPart, WrapperChunk::hugeArrayProperty()),
         Outcome::loadedAnyBypass},
        {"children nested 300 000 deep", WrapperChunk::make (pluginPart, WrapperChunk::deeplyNestedChildren()),
         Outcome::loadedWithoutBypass},
        {"100 000 distinct property names", WrapperChunk::make (pluginPart, WrapperChunk::manyDistinctNames()),
         Outcome::loadedWithoutBypass},
        {"\"Bypass\" twice, as empty binary data both times",
         WrapperChunk::make (pluginPart, WrapperChunk::bypassValues ({emptyBinary, emptyBinary})),
         Outcome::loadedWithoutBypass},
        {"\"Bypass\" on behind properties named with bytes that are not UTF-8 and with nothing",
         WrapperChunk::make (pluginPart, WrapperChunk::bypassBehindUnreadableNames()), Outcome::loaded},
        {"a property count of -2^31", WrapperChunk::make (pluginPart, WrapperChunk::propertyCountOfMinusTwoToThe31()),
         Outcome::loadedWithoutBypass},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Refused cases start from the bypassed state and the others from the current one, so each
        // outcome can be told apart from the starting values.
        const auto refused = c.outcome == Outcome::refused;
        pluginHost.setState (refused ? bypassedHostState : currentHostState);
        const auto before = parameterValues();
        // Checks that the starting state really took effect before the damaged chunk is applied.
        ASSERT_EQ (before, refused ? bypassed : current);

        {
            const testing_support::HangGuard guard (c.what);
            pluginHost.setState (testing_support::withComponentChunk (savedHostState, c.chunk));
        }

        if (refused)
        {
            EXPECT_EQ (parameterValues(), before);
        }
        else
        {
            // Every loaded outcome must bring Mix back to its saved value.
            EXPECT_EQ (parameterNamed ("Mix")->getValue(), mixWhenSaved);
            // loadedAnyBypass skips the bypass check. For the other loaded outcomes the bypass
            // must read 1 only for a full load, and 0 otherwise.
            if (c.outcome != Outcome::loadedAnyBypass)
                EXPECT_EQ (bypass->getValue(), c.outcome == Outcome::loaded ? 1.0f : 0.0f);
        }

        // Whatever the outcome, the next render must be finite in every sample and still audible.
        host::RenderSettings settings;
        const auto result = pluginHost.render (host::makeDemoSignal (settings.sampleRate, 0.25), settings);
        for (int ch = 0; ch < result.output.getNumChannels(); ++ch)
            for (int i = 0; i < result.output.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (result.output.getSample (ch, i))) << "channel " << ch << " sample " << i;
        EXPECT_GT (result.rms, 0.01f);
    }
}

// Counts and sizes in the trailer's tree that claim far more than the chunk
// holds, and text that is not UTF-8, each in a child whose address space has
// room for the plug-in and its state but not for what the claims would take.
TEST_F (BundleTest, TrailerClaimsBeyondTheChunkNeitherExhaustMemoryNorReadOutsideIt)
{
    // A 1 GiB address-space limit for each child, which leaves room for the plug-in and its state.
    constexpr int limitMiB = 1024;
    const auto hostState = pluginHost.getState();
    const auto saved = testing_support::componentChunkOf (hostState);
    const auto pluginPart = WrapperChunk::pluginPartOf (saved);
    // Claims 2^31 - 1 bytes of binary data but carries only three.
    const auto hugeBinary =
        WrapperChunk::encoded (std::numeric_limits<int>::max(), WrapperChunk::binaryMarker, {1, 2, 3});
    // Claims a size of 3 and carries the string marker and two bytes after it.
    const auto notUtf8 = WrapperChunk::encoded (3, WrapperChunk::stringMarker, {0xe9, 0x00});

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        {"the chunk as saved, which the limit leaves room for", saved},
        {"10^9 children", WrapperChunk::make (pluginPart, WrapperChunk::claimedChildren (1000000000))},
        {"1 431 655 760 children", WrapperChunk::make (pluginPart, WrapperChunk::claimedChildren (1431655760))},
        {"2^31 - 1 children",
         WrapperChunk::make (pluginPart, WrapperChunk::claimedChildren (std::numeric_limits<int>::max()))},
        {"\"Bypass\" as binary data claiming 2^31 - 1 bytes",
         WrapperChunk::make (pluginPart, WrapperChunk::bypassValues ({hugeBinary}))},
        {"\"Bypass\" as the string bytes e9 00",
         WrapperChunk::make (pluginPart, WrapperChunk::bypassValues ({notUtf8}))},
    };

    for (const auto& [what, chunk] : cases)
    {
        // Each case runs in a separate child process under the limit. succeeded() means the child
        // finished normally, and describe() explains how it ended.
        const auto end = testing_support::setStateInLimitedAddressSpace (
            testing_support::withComponentChunk (hostState, chunk), limitMiB);
        EXPECT_TRUE (end.succeeded()) << what << ": the child " << end.describe();
    }
}

TEST_F (BundleTest, BypassPassesAudioUnchanged)
{
    pluginHost.setParameterText (pluginHost.findParameter ("Output Gain"), "12");
    // Even with 12 dB of output gain set, a bypassed render must return the input exactly.
    pluginHost.getBypassParameter()->setValueNotifyingHost (1.0f);

    host::RenderSettings settings;
    const auto input = host::makeDemoSignal (settings.sampleRate, 1.0);
    const auto result = pluginHost.render (input, settings);

    for (int c = 0; c < input.getNumChannels(); ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (result.output.getSample (c, i), input.getSample (c, i)) << "channel " << c << " sample " << i;
}

TEST_F (BundleTest, PublishesItsOneProgramByName)
{
    const auto lists = pluginHost.getProgramLists();
    // The check expects exactly one program list holding one program.
    ASSERT_EQ (lists.size(), 1u);
    EXPECT_EQ (lists[0].name.toStdString(), "Factory Presets");
    ASSERT_EQ (lists[0].programNames.size(), 1);
    EXPECT_EQ (lists[0].programNames[0].toStdString(), "Default");
}

// Whether a MIDI freeze is still held, heard through the audio: RPLS alone on
// the wet path records one second of silence and then noise arrives. A free
// delay line echoes the noise within its 380 ms; a frozen one fades its input
// out and keeps echoing the silence.
class MidiFreezeThroughTheHost : public BundleTest
{
protected:
    static constexpr double sampleRate = 48000.0;

    // Sets Wet Only and renders 2 s: one second of silence, then noise at amplitude 0.5 with seed
    // 3. It returns the left RMS from 1.5 s to the end (samples 72000 to 95999). settings is taken
    // by value, so the caller's notes and callbacks apply while the sample rate is forced to 48
    // kHz.
    float echoLevel (host::RenderSettings settings)
    {
        EXPECT_TRUE (pluginHost.setParameterText (pluginHost.findParameter ("Wet Only"), "On"));
        const auto total = (int) (2.0 * sampleRate);
        juce::AudioBuffer<float> input (2, total);
        input.clear();
        juce::Random random (3);
        for (int c = 0; c < 2; ++c)
            for (int i = total / 2; i < total; ++i)
                input.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f);

        settings.sampleRate = sampleRate;
        const auto output = pluginHost.render (input, settings).output;
        const auto from = (int) (1.5 * sampleRate);
        return output.getRMSLevel (0, from, total - from);
    }

    void renderSilence (const std::vector<host::MidiNote>& notes)
    {
        host::RenderSettings settings;
        settings.notes = notes;
        // Half a second of silence, used only to deliver notes in a render of their own.
        juce::AudioBuffer<float> silence (2, (int) (0.5 * sampleRate));
        silence.clear();
        pluginHost.render (silence, settings);
    }

    static void setBypass (juce::AudioPluginInstance& instance, bool on)
    {
        auto* bypass = instance.getBypassParameter();
        // The parameter is written only when it changes, so calling this before every block
        // notifies the host only at the transitions.
        if (bypass->getValue() != (on ? 1.0f : 0.0f))
            bypass->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }
};

TEST_F (MidiFreezeThroughTheHost, HeldNotesCountThroughBypassAndEndWhenTheHostStopsProcessing)
{
    const host::MidiNote heldNote{30, 100, 0.1, 100.0};
    struct Case
    {
        const char* what;
        std::function<void (host::RenderSettings&)> arrange;
        bool frozen;
    };
    // Only the first case should stay frozen. In the others the freeze must end because of a
    // note-off during bypass, a reset, or a release and a fresh prepare.
    const Case cases[] = {
        {"note-on 30 alone", [&] (host::RenderSettings& s) { s.notes = {heldNote}; }, true},
        {"note-on 30, bypass on, note-off 30, bypass off",
         [&] (host::RenderSettings& s)
         {
             s.notes = {{30, 100, 0.1, 0.2}};
             s.beforeBlock = [] (juce::AudioPluginInstance& instance, double t)
             { setBypass (instance, t >= 0.2 && t < 0.4); };
         },
         false},
        {"note-on 30, the host stops and restarts processing",
         [&] (host::RenderSettings& s)
         {
             s.notes = {heldNote};
             // done is captured by value and made mutable, so reset runs once, at the first block
             // at or after 0.3 s.
             s.beforeBlock = [done = false] (juce::AudioPluginInstance& instance, double t) mutable
             {
                 if (t >= 0.3 && !std::exchange (done, true))
                     instance.reset();
             };
         },
         false},
        {"note-on 30, the host releases and prepares the plug-in again",
         [&] (host::RenderSettings&) { renderSilence ({heldNote}); }, false},
    };

    for (const auto& c : cases)
    {
        // A fresh load for each case, so a freeze left from one case cannot carry into the next.
        ASSERT_TRUE (pluginHost.load (bundleFile).isEmpty());
        host::RenderSettings settings;
        c.arrange (settings);
        const auto level = echoLevel (settings);
        // A frozen line keeps echoing the silent first second and stays below 0.001. A free one
        // echoes the noise above 0.05.
        if (c.frozen)
            EXPECT_LT (level, 0.001f) << c.what;
        else
            EXPECT_GT (level, 0.05f) << c.what;
    }
}

TEST_F (BundleTest, ABadInputSampleDoesNotSilenceThePlugIn)
{
    // A NaN on the left and +inf on the right half a second in, as a faulty
    // upstream plug-in might send; the reference has silence in their place.
    host::RenderSettings settings;
    auto input = host::makeDemoSignal (settings.sampleRate, 2.0);
    auto reference = input;
    // Sample 24000 is half a second in at 48 kHz. The right channel's bad sample comes slightly
    // later, at 36017.
    input.setSample (0, 24000, std::numeric_limits<float>::quiet_NaN());
    input.setSample (1, 36017, std::numeric_limits<float>::infinity());
    reference.setSample (0, 24000, 0.0f);
    reference.setSample (1, 36017, 0.0f);

    // Each render prepares the plug-in afresh, and the default echo draws no
    // random numbers: the two runs must agree sample for sample.
    const auto fromReference = pluginHost.render (reference, settings);
    const auto fromBad = pluginHost.render (input, settings);

    for (int c = 0; c < input.getNumChannels(); ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (fromBad.output.getSample (c, i), fromReference.output.getSample (c, i))
                << "channel " << c << " sample " << i;
    // Left-channel RMS over the second second, samples 48000 to 95999.
    EXPECT_GT (fromBad.output.getRMSLevel (0, 48000, 48000), 0.01f) << "still sounding a second later";
}
} // namespace
