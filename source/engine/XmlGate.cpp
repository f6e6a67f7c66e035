#include "XmlGate.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace XmlGate
{
namespace
{
// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no
// truncated sequence; and of the control characters only tab, LF and CR.
bool isCleanUtf8 (const unsigned char* p, const unsigned char* end)
{
    // Most of a document is printable ASCII: eight such bytes are passed at
    // once when none has its top bit set and none is below 0x20.
    constexpr juce::uint64 ones = 0x0101010101010101ull;
    constexpr juce::uint64 tops = 0x8080808080808080ull;

    while (p < end)
    {
        if (end - p >= 8)
        {
            juce::uint64 word;
            std::memcpy (&word, p, sizeof (word));
            const auto belowSpace = (word - ones * 0x20) & ~word & tops;
            if (((word & tops) | belowSpace) == 0)
            {
                p += 8;
                continue;
            }
        }

        const auto lead = *p;
        if (lead < 0x80)
        {
            if (lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r')
                return false;
            ++p;
            continue;
        }

        int length = 0;
        unsigned char low = 0x80, high = 0xbf; // allowed range of the second byte
        if (lead >= 0xc2 && lead <= 0xdf)
            length = 2;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            length = 3;
            if (lead == 0xe0)
                low = 0xa0;
            else if (lead == 0xed)
                high = 0x9f;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            length = 4;
            if (lead == 0xf0)
                low = 0x90;
            else if (lead == 0xf4)
                high = 0x8f;
        }
        else
            return false;

        if (end - p < length || p[1] < low || p[1] > high)
            return false;

        for (int i = 2; i < length; ++i)
            if ((p[i] & 0xc0) != 0x80)
                return false;

        p += length;
    }

    return true;
}

bool isNameChar (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
           c == '.' || c == '-';
}

char toLowerAscii (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; }

bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int hexDigitValue (char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// JUCE's ValueTree reads an attribute named "base64:" + name as binary data
// whose length field it trusts; this plug-in never stores binary properties.
bool isBinaryPropertyName (std::string_view attributeName)
{
    constexpr std::string_view binaryPrefix{"base64:"};
    return attributeName.substr (0, binaryPrefix.size()) == binaryPrefix;
}

// The different names of one document, up to maxDistinctNames of them, in
// an open-addressing table that lives on the stack: finding a name costs its
// length, whatever the document holds.
class DistinctNames
{
public:
    bool add (std::string_view name)
    {
        for (auto slot = hash (name) & (capacity - 1);; slot = (slot + 1) & (capacity - 1))
        {
            if (slots[slot].data() == nullptr)
            {
                if (count == maxDistinctNames)
                    return false;
                slots[slot] = name;
                ++count;
                return true;
            }

            if (slots[slot] == name)
                return true;
        }
    }

private:
    static size_t hash (std::string_view name)
    {
        size_t h = 14695981039346656037ull;
        for (const auto c : name)
            h = (h ^ (unsigned char) c) * 1099511628211ull;
        return h;
    }

    static constexpr size_t capacity = 2 * (size_t) maxDistinctNames;
    static_assert ((capacity & (capacity - 1)) == 0, "the table size must be a power of two");

    std::array<std::string_view, capacity> slots{};
    int count = 0;
};

bool equalsIgnoringCase (std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
        if (toLowerAscii (a[i]) != toLowerAscii (b[i]))
            return false;

    return true;
}

// A byte range of the text to read as other text: an attribute with the white
// space before it or an element with all it holds (both read as nothing), or a
// tag name in other letter case (read as the shape spells it).
struct Edit
{
    size_t from, to;
    std::string_view replacement;
};

using Edits = std::vector<Edit>;

class Scanner
{
public:
    Scanner (const char* text, size_t numBytes) : textStart (text), p (text), end (text + numBytes) {}

    // With a shape, the edits that read the document as the shape has it.
    Scanner (const char* text, size_t numBytes, const Shape* documentShape, Edits& editsToMake)
        : textStart (text), p (text), end (text + numBytes), shape (documentShape), edits (&editsToMake)
    {
    }

    bool document()
    {
        skipSpace();
        if (startsWith ("<?xml") && (isSpace (peek (5)) || startsWith ("<?xml?>")))
            if (!skipPast ("?>"))
                return false;

        if (!skipMisc() || !startsWith ("<") || !isNameChar (peek (1)))
            return false;

        if (!element())
            return false;

        return skipMisc() && p == end;
    }

private:
    // The root element and everything inside it, without recursion: open
    // elements are only counted, their names kept for the closing tags.
    bool element()
    {
        std::string_view open[maxDepth];
        int depth = 0;
        int elements = 0;

        for (;;)
        {
            if (p >= end)
                return false;

            if (*p == '<')
            {
                if (startsWith ("</"))
                {
                    p += 2;
                    const auto* nameStart = p;
                    const auto name = readName();
                    skipSpace();
                    if (depth == 0 || name != open[depth - 1] || !consume ('>'))
                        return false;

                    --depth;
                    if (leftOutFrom == depth)
                        endLeavingOut();
                    else if (shape != nullptr && leftOutFrom < 0)
                        spellAsShape (nameStart, name, depth);

                    if (depth == 0)
                        return true;
                    continue;
                }

                if (startsWith ("<!--"))
                {
                    if (depth == 0 || !skipComment())
                        return false;
                    continue;
                }

                if (startsWith ("<!") || startsWith ("<?"))
                    return false;

                if (depth == maxDepth || ++elements > maxElements)
                    return false;

                const auto* tagStart = p++;
                bool isEmpty = false;
                const auto name = readName();
                if (name.empty() || !distinctNames.add (name))
                    return false;

                if (shape != nullptr && leftOutFrom < 0)
                {
                    if (isShapeElement (name, depth))
                        spellAsShape (tagStart + 1, name, depth);
                    else if (depth == 0)
                        return false;
                    else
                        startLeavingOut (tagStart, depth);
                }

                if (!attributes (isEmpty))
                    return false;

                if (!isEmpty)
                    open[depth++] = name;
                else
                {
                    if (leftOutFrom == depth)
                        endLeavingOut();
                    if (depth == 0)
                        return true;
                }
                continue;
            }

            if (depth == 0 || !character())
                return false;
        }
    }

    // One character of text or of an attribute value: a reference, or any
    // other byte (the text is already known to be clean UTF-8).
    bool character()
    {
        if (*p == '&')
            return reference();

        ++p;
        return true;
    }

    bool attributes (bool& isEmpty)
    {
        // Only the first count are ever read, so the array is left as it is.
        struct Name
        {
            const char* data;
            size_t size;
        };
        Name names[maxAttributesPerElement];
        int count = 0;

        for (;;)
        {
            const auto* attributeStart = p;
            const auto hadSpace = skipSpace();
            if (startsWith ("/>"))
            {
                p += 2;
                isEmpty = true;
                return true;
            }
            if (consume ('>'))
                return true;

            if (!hadSpace || count == maxAttributesPerElement)
                return false;

            const auto name = readName();
            if (name.empty() || isBinaryPropertyName (name) || !distinctNames.add (name))
                return false;

            for (int i = 0; i < count; ++i)
                if (std::string_view (names[i].data, names[i].size) == name)
                    return false;
            names[count++] = {name.data(), name.size()};

            skipSpace();
            if (!consume ('='))
                return false;
            skipSpace();
            if (!quotedValue())
                return false;

            if (shape != nullptr && leftOutFrom < 0 && !isShapeAttribute (name))
                edits->push_back ({offsetOf (attributeStart), offsetOf (p), {}});
        }
    }

    // Only the root and the elements directly inside it can be the shape's.
    bool isShapeElement (std::string_view name, int depth) const
    {
        return depth <= 1 && equalsIgnoringCase (name, depth == 0 ? shape->rootTag : shape->childTag);
    }

    bool isShapeAttribute (std::string_view name) const
    {
        for (const auto shapeName : shape->attributeNames)
            if (shapeName == name)
                return true;
        return false;
    }

    // A tag of the shape's in another letter case reads as the shape spells it.
    void spellAsShape (const char* nameStart, std::string_view name, int depth)
    {
        const auto spelling = depth == 0 ? shape->rootTag : shape->childTag;
        if (name != spelling)
            edits->push_back ({offsetOf (nameStart), offsetOf (nameStart) + name.size(), spelling});
    }

    // An element the shape has no place for is left out whole, from its start
    // tag to the end of its closing tag; nothing inside it is edited.
    void startLeavingOut (const char* tagStart, int depth)
    {
        leftOutFrom = depth;
        leftOutStart = offsetOf (tagStart);
    }

    void endLeavingOut()
    {
        edits->push_back ({leftOutStart, offsetOf (p), {}});
        leftOutFrom = -1;
    }

    size_t offsetOf (const char* position) const { return (size_t) (position - textStart); }

    bool quotedValue()
    {
        if (p >= end || (*p != '"' && *p != '\''))
            return false;

        const auto quote = *p++;
        while (p < end && *p != quote)
            if (*p == '<' || !character())
                return false;

        return consume (quote);
    }

    // "&amp;" and its four siblings (any letter case, as JUCE reads them), or
    // "&#N;" / "&#xH;" naming a real character within the digit counts that
    // JUCE reads.
    bool reference()
    {
        ++p;
        if (consume ('#'))
        {
            const auto hex = consume ('x') || consume ('X');
            const auto maxDigits = hex ? 8 : 12;
            juce::uint64 value = 0;
            int digits = 0;

            for (; p < end && *p != ';'; ++p)
            {
                const auto digit = hex ? hexDigitValue (*p) : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
                if (digit < 0 || ++digits > maxDigits)
                    return false;
                value = value * (hex ? 16u : 10u) + (juce::uint64) digit;
            }

            const auto isCharacter = value >= 1 && value <= 0x10ffff && (value < 0xd800 || value > 0xdfff);
            return digits > 0 && isCharacter && consume (';');
        }

        for (const auto* entity : {"amp;", "lt;", "gt;", "quot;", "apos;"})
        {
            const auto length = std::strlen (entity);
            if ((size_t) (end - p) < length)
                continue;

            size_t i = 0;
            while (i < length && toLowerAscii (p[i]) == entity[i])
                ++i;

            if (i == length)
            {
                p += length;
                return true;
            }
        }

        return false;
    }

    std::string_view readName()
    {
        const auto* nameStart = p;
        while (p < end && isNameChar (*p))
            ++p;

        const auto length = (size_t) (p - nameStart);
        return length <= (size_t) maxNameLength ? std::string_view (nameStart, length) : std::string_view();
    }

    // White space and comments, before and after the root element.
    bool skipMisc()
    {
        for (;;)
        {
            skipSpace();
            if (!startsWith ("<!--"))
                return true;
            if (!skipComment())
                return false;
        }
    }

    bool skipComment()
    {
        p += 4;
        return skipPast ("-->");
    }

    bool skipPast (const char* marker)
    {
        const std::string_view rest (p, (size_t) (end - p));
        const auto found = rest.find (marker);
        if (found == std::string_view::npos)
            return false;

        p += found + std::strlen (marker);
        return true;
    }

    bool skipSpace()
    {
        const auto* spaceStart = p;
        while (p < end && isSpace (*p))
            ++p;
        return p != spaceStart;
    }

    bool startsWith (const char* text) const
    {
        const auto length = std::strlen (text);
        return (size_t) (end - p) >= length && std::memcmp (p, text, length) == 0;
    }

    char peek (size_t offset) const { return (size_t) (end - p) > offset ? p[offset] : '\0'; }

    bool consume (char c)
    {
        if (p < end && *p == c)
        {
            ++p;
            return true;
        }
        return false;
    }

    const char* const textStart;
    const char* p;
    const char* const end;
    DistinctNames distinctNames;
    const Shape* shape = nullptr;
    Edits* edits = nullptr;
    int leftOutFrom = -1; // depth of the element being left out, -1 when none
    size_t leftOutStart = 0;
};

bool isCleanText (const char* text, size_t numBytes)
{
    if (text == nullptr || numBytes == 0 || numBytes > maxDocumentBytes)
        return false;

    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    return isCleanUtf8 (bytes, bytes + numBytes);
}

// As JUCE's own text conversion does, the text ends at its first zero byte.
size_t lengthUpToZero (const char* text, size_t numBytes)
{
    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes)))
        return (size_t) (zero - text);
    return numBytes;
}

// The document as JUCE parses it, after the gate and, with a shape, read as
// the shape has it; nullptr when the gate refuses it.
std::unique_ptr<juce::XmlElement> parseAs (const char* text, size_t numBytes, const Shape* shape)
{
    if (text == nullptr)
        return {};

    numBytes = lengthUpToZero (text, numBytes);
    Edits edits;
    if (!isCleanText (text, numBytes) || !Scanner (text, numBytes, shape, edits).document())
        return {};

    if (edits.empty())
        return juce::parseXML (juce::String::fromUTF8 (text, (int) numBytes));

    // The edits come in text order and never overlap.
    std::string shaped;
    shaped.reserve (numBytes);
    size_t from = 0;
    for (const auto& edit : edits)
    {
        shaped.append (text + from, edit.from - from);
        shaped.append (edit.replacement);
        from = edit.to;
    }
    shaped.append (text + from, numBytes - from);

    return juce::parseXML (juce::String::fromUTF8 (shaped.data(), (int) shaped.size()));
}
} // namespace

bool accepts (const char* text, size_t numBytes)
{
    return isCleanText (text, numBytes) && Scanner (text, numBytes).document();
}

std::unique_ptr<juce::XmlElement> parse (const char* text, size_t numBytes)
{
    return parseAs (text, numBytes, nullptr);
}

std::unique_ptr<juce::XmlElement> parse (const char* text, size_t numBytes, const Shape& shape)
{
    return parseAs (text, numBytes, &shape);
}
} // namespace XmlGate
