// JUCE's binary tree reader, as the VST3 wrapper reads its private data out of
// a host's project: whatever the bytes claim, reading stays defined (run under
// UndefinedBehaviorSanitizer) and what was written well reads as written.
#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;

// Writes the raw bytes unchanged, letting tests place malformed data where well-formed values
// would go.
void writeBytes (juce::MemoryOutputStream& out, const Bytes& bytes) { out.write (bytes.data(), bytes.size()); }

// A compressed int that claims -2^31: negative, four bytes of magnitude 2^31.
const Bytes minusTwoToThe31{0x84, 0x00, 0x00, 0x00, 0x80};

// Children are appended as copies, so one ValueTree can sit in several expected trees.
juce::ValueTree tree (const juce::String& type, std::initializer_list<std::pair<const char*, juce::var>> properties,
                      std::initializer_list<juce::ValueTree> children = {})
{
    juce::ValueTree result (type);
    for (const auto& [name, value] : properties)
        result.setProperty (name, value, nullptr);
    for (const auto& child : children)
        result.appendChild (child.createCopy(), nullptr);
    return result;
}
} // namespace

TEST (BinaryTreeReading, CompressedIntsReadEveryValueOfFourBytes)
{
    // Each case pairs raw bytes with the value readCompressedInt must return for them.
    const std::pair<Bytes, int> cases[] = {
        {{0x00}, 0},
        {{0x01, 0x7f}, 127},
        {{0x81, 0x7f}, -127},
        {{0x04, 0xff, 0xff, 0xff, 0x7f}, INT_MAX},
        {{0x84, 0xff, 0xff, 0xff, 0x7f}, -INT_MAX},
        {{0x04, 0x00, 0x00, 0x00, 0x80}, INT_MIN},
        {minusTwoToThe31, INT_MIN},
        {{0x84, 0x01, 0x00, 0x00, 0x80}, INT_MAX},
        {{0x05, 0x01, 0x02, 0x03, 0x04, 0x05}, 0}, // more than four bytes is no compressed int
    };

    for (const auto& [bytes, expected] : cases)
    {
        juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
        // The hex of the bytes goes into the failure message to name the case.
        EXPECT_EQ (in.readCompressedInt(), expected) << juce::String::toHexString (bytes.data(), (int) bytes.size());
    }
}

TEST (BinaryTreeReading, CorruptCountsAndNamesLeaveTheRestReadingAsWritten)
{
    // Every case ends with this one child, so the child reading back shows that reading went on
    // past the corrupt part.
    const auto child = tree ("C", {{"c", 2}});
    struct Case
    {
        const char* what;
        std::function<void (juce::MemoryOutputStream&)> writeProperties;
        juce::ValueTree expected;
    };
    const Case cases[] = {
        {"a name that is not UTF-8 (e9 00)",
         [] (juce::MemoryOutputStream& out)
         {
             out.writeCompressedInt (3);
             out.writeString ("a");
             juce::var (1).writeToStream (out);
             // These bytes take the place of a name; the expected tree keeps a and b but has no
             // property from this pair.
             writeBytes (out, {0xe9, 0x00});
             juce::var ("a value of its own").writeToStream (out);
             out.writeString ("b");
             juce::var (true).writeToStream (out);
         },
         tree ("T", {{"a", 1}, {"b", true}}, {child})},
        {"an empty name",
         [] (juce::MemoryOutputStream& out)
         {
             out.writeCompressedInt (2);
             out.writeString ("");
             // The empty-named property must not appear in the result, but reading must still
             // carry on to b.
             juce::var (juce::MemoryBlock ("xyz", 3)).writeToStream (out);
             out.writeString ("b");
             juce::var (true).writeToStream (out);
         },
         tree ("T", {{"b", true}}, {child})},
        {"a value's size of -2^31",
         [] (juce::MemoryOutputStream& out)
         {
             out.writeCompressedInt (2);
             out.writeString ("a");
             // The corrupt size stands where a's value would be, and a reads back with no value.
             writeBytes (out, minusTwoToThe31);
             out.writeString ("b");
             juce::var (true).writeToStream (out);
         },
         tree ("T", {{"a", {}}, {"b", true}}, {child})},
        {"an array value of -2^31 elements",
         [] (juce::MemoryOutputStream& out)
         {
             out.writeCompressedInt (2);
             out.writeString ("a");
             // The array variant's header is written by hand so that its element count can be the
             // corrupt one.
             out.writeCompressedInt (6);
             out.writeByte (7);                 // an array...
             writeBytes (out, minusTwoToThe31); // ...of this many elements
             out.writeString ("b");
             juce::var (true).writeToStream (out);
         },
         tree ("T", {{"a", juce::Array<juce::var>()}, {"b", true}}, {child})},
        // A negative count is corrupt data: JUCE keeps the tree as read so far.
        {"a property count of -2^31", [] (juce::MemoryOutputStream& out) { writeBytes (out, minusTwoToThe31); },
         tree ("T", {})},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MemoryOutputStream out;
        // Every case shares the type T and the trailing child count of 1, so only the properties
        // part differs.
        out.writeString ("T");
        c.writeProperties (out);
        out.writeCompressedInt (1);
        child.writeToStream (out);

        const auto read = juce::ValueTree::readFromData (out.getData(), out.getDataSize());
        // The XML of both trees goes into the failure message so a mismatch shows what was read.
        EXPECT_TRUE (read.isEquivalentTo (c.expected)) << read.toXmlString() << "expected " << c.expected.toXmlString();
    }

    // A child count of -2^31 reads no children.
    juce::MemoryOutputStream out;
    out.writeString ("T");
    out.writeCompressedInt (1);
    out.writeString ("b");
    juce::var (true).writeToStream (out);
    // The corrupt count replaces the child count, so the child written after it is not read.
    writeBytes (out, minusTwoToThe31);
    child.writeToStream (out);
    EXPECT_TRUE (
        juce::ValueTree::readFromData (out.getData(), out.getDataSize()).isEquivalentTo (tree ("T", {{"b", true}})));
}
