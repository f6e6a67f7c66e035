/*
 * Turns a host chunk into a state tree. readXml checks the header and hands the text to the XML
 * gate. read then refuses a wrong root tag or any text content, converts the XML to a ValueTree
 * and normalises it in three passes: duplicate ids, then values, then root properties.
 */
#include "StateChunk.h"

#include "NumberText.h"
#include "XmlGate.h"

#include <set>

namespace StateChunk
{
namespace
{
constexpr juce::uint32 binaryXmlMagic = 0x21324356; // "VC2!"

const juce::Identifier idProperty{"id"};
const juce::Identifier valueProperty{"value"};
const juce::Identifier uiScaleProperty{"uiScale"};
const juce::Identifier wetOnlyLockProperty{"wetOnlyLock"};

std::unique_ptr<juce::XmlElement> readXml (const void* data, int sizeInBytes)
{
    // More than 8 bytes are required, four for the magic and four for the length, so a header with
    // no text after it is refused.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};

    // The stated length is cut to the bytes actually present: a length field of 1000 in a 100-byte
    // chunk passes only 92 bytes to the gate.
    return XmlGate::parse (static_cast<const char*> (data) + 8, (size_t) juce::jmin (sizeInBytes - 8, length));
}

// The state is a tree of elements and attributes; JUCE's ValueTree has no
// place for text, and only hand-made chunks hold any.
bool holdsText (const juce::XmlElement& element)
{
    for (const auto* child : element.getChildIterator())
        if (child->isTextElement() || holdsText (*child))
            return true;

    return false;
}

void keepLastOfEachId (juce::ValueTree& tree)
{
    std::set<juce::String> seen;
    // Walking backwards meets the last child of each id first and keeps it, and removing index i
    // does not shift the lower indices still to be visited: ids a, b, a at 0, 1, 2 keep 2 and 1
    // and remove 0.
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        const auto child = tree.getChild (i);
        // Children without an id are kept, however many there are.
        if (!child.hasProperty (idProperty))
            continue;

        if (!seen.insert (child.getProperty (idProperty).toString()).second)
            tree.removeChild (i, nullptr);
    }
}

void makeValuesNumbers (juce::ValueTree& tree)
{
    for (auto child : tree)
    {
        if (!child.hasProperty (valueProperty))
            continue;

        // A number text within range stays as written, so that a valid state
        // installs exactly as it always did.
        const auto stored = child.getProperty (valueProperty);
        const auto number = NumberText::readFinite (stored);
        // A number stored as a non-string, even in range, is rewritten below.
        if (stored.isString() && number.has_value() && NumberText::fitsFloat (*number))
            continue;

        // Unreadable or non-finite values become 0, and finite ones are clamped, so 1e39 becomes
        // the largest single-precision number.
        child.setProperty (valueProperty, NumberText::clampToFloatRange (number.value_or (0.0)), nullptr);
    }
}

void makeRootPropertiesSafe (juce::ValueTree& tree)
{
    if (tree.hasProperty (uiScaleProperty))
    {
        // A finite scale is kept and is only clamped when it lies beyond single-precision range,
        // while an unreadable one is removed.
        if (const auto scale = NumberText::readFinite (tree.getProperty (uiScaleProperty)))
        {
            if (!NumberText::fitsFloat (*scale))
                tree.setProperty (uiScaleProperty, NumberText::clampToFloatRange (*scale), nullptr);
        }
        else
            tree.removeProperty (uiScaleProperty, nullptr);
    }

    if (tree.hasProperty (wetOnlyLockProperty))
        tree.setProperty (wetOnlyLockProperty, NumberText::readSwitch (tree.getProperty (wetOnlyLockProperty)),
                          nullptr);
}
} // namespace

juce::ValueTree read (const void* data, int sizeInBytes, const juce::Identifier& treeType)
{
    const auto xml = readXml (data, sizeInBytes);
    // holdsText walks the whole tree, so it runs only after the cheaper tag test passes.
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (treeType.toString()) || holdsText (*xml))
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);
    keepLastOfEachId (tree);
    makeValuesNumbers (tree);
    makeRootPropertiesSafe (tree);
    return tree;
}
} // namespace StateChunk
