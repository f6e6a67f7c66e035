#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <string_view>

// Host state chunks and preset files travel between machines and people, so
// their text is outside input. Before JUCE's general XML parser sees any of
// it, the gate checks that it is a document of the small XML subset that this
// plug-in (and a careful hand editor) writes:
// - at most maxDocumentBytes of strict UTF-8 with no control characters other
//   than tab, line feed and carriage return;
// - an optional leading XML declaration, then one root element, with only
//   white space and comments around it;
// - no DOCTYPE, no entity declaration, no other processing instruction, no
//   CDATA section; only the five predefined entities and numeric character
//   references of real characters;
// - elements nested at most maxDepth deep, at most maxElements of them, each
//   with at most maxAttributesPerElement distinct attributes, none of them a
//   binary property ("base64:...", which JUCE decodes trusting its length);
// - names of ASCII letters, digits and "_:.-", closing tags that match, and
//   at most maxDistinctNames different element and attribute names in all.
// What passes is parsed by JUCE exactly as before; what fails is refused whole.
//
// The name bound is there because JUCE interns every attribute name (and
// ValueTree every element name) in one process-wide pool kept as a sorted
// array: each new name costs an insertion, so documents of many thousands of
// made-up names would make reading cost the square of their size, and the
// names of many documents add up until JUCE collects them. Documents whose
// format fixes their names go further: they are read as if they held nothing
// but the format's elements and attributes, spelt as the format spells them,
// so that even a folder of thousands of such files adds nothing to the pool.
namespace XmlGate
{
constexpr size_t maxDocumentBytes = 1 << 20;
constexpr int maxDepth = 8;
constexpr int maxElements = 8192;
constexpr int maxAttributesPerElement = 64;
constexpr int maxNameLength = 128;
constexpr int maxDistinctNames = 256;

// True when the numBytes of UTF-8 text form a document of the subset. The
// text needs no terminating zero.
bool accepts (const char* text, size_t numBytes);

// The parsed document when the gate accepts the text, otherwise nullptr. As
// JUCE's own text conversion does, the text ends at its first zero byte.
std::unique_ptr<juce::XmlElement> parse (const char* text, size_t numBytes);

// A format that fixes its names: a root, the elements directly inside it, and
// the attribute names of both. Tags are matched ignoring letter case, as
// readers of such formats compare them; attribute names exactly.
struct Shape
{
    std::string_view rootTag;
    std::string_view childTag;
    juce::Span<const std::string_view> attributeNames;
};

// As parse, but the document is read as if it held only what the shape names:
// nothing when the root's tag is not the shape's; of the elements inside the
// root only those directly in it whose tag is the child tag, each without the
// elements it holds (its text stays); of their and the root's attributes only
// those the shape names. Tags come out spelt as the shape spells them.
std::unique_ptr<juce::XmlElement> parse (const char* text, size_t numBytes, const Shape& shape);
} // namespace XmlGate
