/*
 * Checks XmlGate, which either accepts or refuses raw bytes as an XML document and, through parse,
 * yields an element tree only for what it accepts. Each table pairs a label with a document, and
 * every case runs through both accepts and parse, so the two must agree. The helpers build
 * documents that sit exactly at, or one past, each of the gate's limits. Later tests compare what
 * parse yields against juce::parseXML, both plainly and with a Shape that keeps only one root, one
 * element name and a list of attribute names.
 */
#include "engine/XmlGate.h"
#include "ChunkDocuments.h"

#include <gtest/gtest.h>

namespace
{
// Passes the bytes with their explicit size, so a zero byte inside the string reaches the gate
// instead of ending the text.
bool accepts (const std::string& text) { return XmlGate::accepts (text.data(), text.size()); }

using testing_support::repeated;

// Depth levels of one element: nested(2) gives <a><a></a></a>, two elements deep.
std::string nested (int depth) { return repeated ("<a>", depth) + repeated ("</a>", depth); }

// One root plus count empty children makes count + 1 elements, which is why the at-limit case
// passes maxElements - 1.
std::string withChildren (int count) { return "<PARAMS>" + repeated ("<x/>", count) + "</PARAMS>"; }

// One element with count attributes a0, a1 and so on, all valued 1, so every name differs and none
// repeats.
std::string withAttributes (int count)
{
    std::string text = "<PARAMS";
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "=\"1\"";
    return text + "/>";
}

// A root "P" whose children "x" hold attributes of `count - 2` different
// names in all, so that the document holds `count` distinct names.
std::string withDistinctNames (int count)
{
    std::string text = "<P>";
    // An x opens at each index divisible by the per-element limit and closes after its last slot,
    // so no x passes that limit. With a limit of 3 and count 7, the five names n0 to n4 give <x n0
    // n1 n2/><x n3 n4, and the check below closes the second.
    for (int i = 0; i < count - 2; ++i)
        text += (i % XmlGate::maxAttributesPerElement == 0 ? "<x" : "") + std::string (" n") + std::to_string (i) +
                "=\"1\"" + (i % XmlGate::maxAttributesPerElement == XmlGate::maxAttributesPerElement - 1 ? "/>" : "");
    // A remainder means the loop left the last x open.
    if ((count - 2) % XmlGate::maxAttributesPerElement != 0)
        text += "/>";
    return text + "</P>";
}
} // namespace

TEST (XmlGate, AcceptsWhatThePlugInAndCarefulHandsWrite)
{
    // The last case holds 3 + 4 bytes of tags around maxDocumentBytes - 7 spaces, exactly
    // maxDocumentBytes. The 8000 PARAMs show that a repeated name counts once toward the
    // distinct-name limit.
    const std::pair<const char*, std::string> cases[] = {
        {"state as JUCE writes it", R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMS stateVersion="2" )"
                                    R"(presetName="&#12354;&amp;&quot;&lt;&gt;&apos;&#10;"><PARAM id="mix" )"
                                    R"(value="0.5"/><PARAM id="hpf" value="2.0e1"/></PARAMS>)"},
        {"preset file with CR LF, wrapped attributes",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<QuorvalePreset formatVersion=\"1\" name=\"A\"\r\n"
         "                category=\"Ambient\">\r\n  <PARAM id=\"mix\" value=\"0.5\"/>\r\n</QuorvalePreset>\r\n"},
        {"comments, text, nested children, single quotes",
         "<!-- lead --><QuorvalePreset name='x'><!-- in --><Group><PARAM id=\"a\"/></Group> text &#x41; "
         "</QuorvalePreset><!-- tail -->\n"},
        {"raw UTF-8 and hex references", "<P name=\"\xe3\x81\x82\xf0\x9f\x8e\xb5\" b=\"&#x10FFFF;&#XFFFD;\"/>"},
        {"entities in any letter case, as JUCE reads them", "<P a=\"&AMP;&Lt;\"/>"},
        {"white space around =", "<P a = \"1\" />"},
        {"depth at the limit", nested (XmlGate::maxDepth)},
        {"children at the limit", withChildren (XmlGate::maxElements - 1)},
        {"attributes at the limit", withAttributes (XmlGate::maxAttributesPerElement)},
        {"distinct names at the limit", withDistinctNames (XmlGate::maxDistinctNames)},
        {"the same few names many times", "<PARAMS>" + repeated ("<PARAM id=\"a\" value=\"1\"/>", 8000) + "</PARAMS>"},
        {"the largest document", "<P>" + std::string (XmlGate::maxDocumentBytes - 7, ' ') + "</P>"},
    };

    for (const auto& [what, text] : cases)
    {
        EXPECT_TRUE (accepts (text)) << what;
        // parse must hand back a tree for the same bytes that accepts passes.
        EXPECT_NE (XmlGate::parse (text.data(), text.size()), nullptr) << what;
    }
}

TEST (XmlGate, RefusesEverythingElse)
{
    // Each case breaks one rule or passes one limit by one. The too-large document is one byte
    // over, and withChildren(maxElements) holds maxElements children plus the root.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"only white space", "  \r\n"},
        {"not XML", "hello"},
        {"DOCTYPE", "<!DOCTYPE P><P/>"},
        {"internal entity declaration", "<!DOCTYPE P [<!ENTITY a \"&a;\">]><P a=\"&a;\"/>"},
        {"undeclared entity", "<P a=\"&x;\"/>"},
        {"entity without semicolon", "<P a=\"&amp\"/>"},
        {"processing instruction in an element", "<P><?x?>b</P>"},
        {"processing instruction before the root", "<?xml-stylesheet href=\"a\"?><P/>"},
        {"declaration after a comment", "<!-- x --><?xml version=\"1.0\"?><P/>"},
        {"CDATA", "<P><![CDATA[x]]></P>"},
        {"zero character reference", "<P a=\"&#0;\"/>"},
        {"surrogate reference", "<P a=\"&#xD800;\"/>"},
        {"reference above Unicode", "<P a=\"&#x110000;\"/>"},
        {"overlong decimal reference", "<P a=\"&#0000000000065;\"/>"},
        {"reference without digits", "<P a=\"&#;\"/>"},
        {"non-digit in a decimal reference", "<P a=\"&#6A;\"/>"},
        {"malformed UTF-8 in a closing tag", "<P></P\xf0>"},
        {"truncated UTF-8 at the end", "<P>\xe3\x81"},
        {"overlong UTF-8", "<P a=\"\xc0\xaf\"/>"},
        {"UTF-8 surrogate", "<P a=\"\xed\xa0\x80\"/>"},
        {"control character", "<P a=\"\x01\"/>"},
        {"zero byte", std::string ("<P a=\"x\0\"/>", 10)},
        {"duplicate attribute", "<PARAM id=\"mix\" value=\"1\" value=\"2\"/>"},
        {"binary property with a negative length", "<PARAMS base64:x=\"-1.25\"/>"},
        {"attributes without space", "<P a=\"1\"b=\"2\"/>"},
        {"unquoted attribute", "<P a=1/>"},
        {"< in an attribute", "<P a=\"<\"/>"},
        {"mismatched closing tag", "<P><Q></P></Q>"},
        {"closing tag of another letter case", "<P></p>"},
        {"space after <", "< P/>"},
        {"non-ASCII name", "<P\xc3\xa9/>"},
        {"name too long", "<" + std::string (XmlGate::maxNameLength + 1, 'n') + "/>"},
        {"unclosed root", "<P><Q/>"},
        {"two roots", "<P/><P/>"},
        {"text after the root", "<P/>x"},
        {"unterminated comment", "<P/><!-- x"},
        {"too deep", nested (XmlGate::maxDepth + 1)},
        {"too many elements", withChildren (XmlGate::maxElements)},
        {"too many attributes", withAttributes (XmlGate::maxAttributesPerElement + 1)},
        {"too many distinct names", withDistinctNames (XmlGate::maxDistinctNames + 1)},
        {"too many distinct element names", "<P>" +
                                                []
                                                {
                                                    // Names e0 up to e(maxDistinctNames - 1) plus the
                                                    // root P make maxDistinctNames + 1 names, all of
                                                    // them element names and no attributes.
                                                    std::string children;
                                                    for (int i = 0; i < XmlGate::maxDistinctNames; ++i)
                                                        children += "<e" + std::to_string (i) + "/>";
                                                    return children;
                                                }() +
                                                "</P>"},
        {"too large", "<P>" + std::string (XmlGate::maxDocumentBytes - 6, ' ') + "</P>"},
    };

    for (const auto& [what, text] : cases)
    {
        EXPECT_FALSE (accepts (text)) << what;
        // A refused document must also yield no tree.
        EXPECT_EQ (XmlGate::parse (text.data(), text.size()), nullptr) << what;
    }
}

TEST (XmlGate, FindsABadByteAtAnyPlaceInALongRunOfText)
{
    // Plain text is passed several bytes at a time; a bad byte must be found
    // wherever it falls in such a run, and the good ones must still pass.
    const std::pair<std::string, bool> bytes[] = {
        {"\x01", false}, {"\x1f", false}, {"\x0b", false}, {"\xff", false}, {"\xe3\x81", false},
        {"\x7f", true},  {"\t", true},    {"\r\n", true},  {" ", true},     {"\xe3\x81\x82", true},
    };

    // Each sequence is inserted at every one of the first 24 places of a 40-byte run, once in an
    // attribute value and once in element text. Wherever it lands, a bad one such as the truncated
    // UTF-8 pair must be caught and a good one must pass.
    for (const auto& [bad, passes] : bytes)
        for (int at = 0; at < 24; ++at)
        {
            auto value = std::string (40, 'v');
            value.insert ((size_t) at, bad);
            // passes is the outcome expected for that sequence at every position.
            EXPECT_EQ (accepts ("<P a=\"" + value + "\">" + value + "</P>"), passes) << "at " << at;
        }
}

TEST (XmlGate, ParsesWhatPassesExactlyAsJuceDoes)
{
    // Holds a declaration, entity and numeric references, free text and a nested child, which both
    // parsers must read alike.
    const std::string text = "<?xml version=\"1.0\"?>\n<QuorvalePreset name=\"A &amp; B &#12354;\">"
                             "<PARAM id=\"mix\" value=\"0.5\"/> some text <X><PARAM id=\"y\"/></X></QuorvalePreset>";
    const auto gated = XmlGate::parse (text.data(), text.size());
    // JUCE's own parser on the same bytes is the reference that the gate's tree must match.
    const auto plain = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
    ASSERT_NE (gated, nullptr);
    ASSERT_NE (plain, nullptr);
    // False keeps attribute order significant, so the gate must build attributes in document
    // order.
    EXPECT_TRUE (gated->isEquivalentTo (plain.get(), false));
    // The references must come out resolved: &amp; becomes & and &#12354; becomes the UTF-8 bytes
    // given here.
    EXPECT_EQ (gated->getStringAttribute ("name"), juce::String::fromUTF8 ("A & B \xe3\x81\x82"));

    // As JUCE's conversion does, the text ends at its first zero byte.
    const std::string withTail ("<P a=\"1\"/>\0<<garbage", 20);
    ASSERT_NE (XmlGate::parse (withTail.data(), withTail.size()), nullptr);
}

TEST (XmlGate, ReadsAShapedDocumentAsIfItHeldOnlyTheShapesNames)
{
    constexpr std::string_view attributeNames[] = {"name", "id", "value"};
    // Root P, element PARAM and three attribute names; a document with any other root is refused.
    const XmlGate::Shape shape{"P", "PARAM", attributeNames};
    // Attributes outside the list go, even Name, which differs from name only in case. Other
    // elements go with all they hold, and the root and PARAM tags are respelled as the shape has
    // them.
    const std::pair<std::string, std::string> cases[] = {
        {"<P name=\"A\"><PARAM id=\"mix\" value=\"0.5\"/></P>", "<P name=\"A\"><PARAM id=\"mix\" value=\"0.5\"/></P>"},
        {"<P note=\"x\" name=\"A\" Name=\"B\"><PARAM unit = 'dB'\r\n id=\"mix\" value=\"0.5\" v2=\"&amp;\"/></P>",
         "<P name=\"A\"><PARAM id=\"mix\" value=\"0.5\"/></P>"},
        // Other elements go whole, with their attributes, text and children.
        {"<P name=\"A\"><!-- a=\"1\" --><X a=\"1\" b=\"2\">t a=\"1\"<PARAM id=\"y\"/></X><PARAM id=\"x\"/><Y/></P>",
         "<P name=\"A\"><!-- a=\"1\" --><PARAM id=\"x\"/></P>"},
        {"<P><PARAM id=\"a\"><PARAM id=\"b\"/><q n=\"1\"/></PARAM><X><Y><Z/></Y></X></P>", "<P><PARAM id=\"a\"/></P>"},
        // What a PARAM holds goes too, but for its text.
        {"<P><PARAM id=\"a\">t<q n=\"1\">u</q>v</PARAM></P>", "<P><PARAM id=\"a\">tv</PARAM></P>"},
        // The shape's tags in other letter cases read as the shape spells them.
        {"<p name=\"A\"><param id=\"x\"></param><Param id=\"y\"/></p>",
         "<P name=\"A\"><PARAM id=\"x\"/><PARAM id=\"y\"/></P>"},
        {withDistinctNames (XmlGate::maxDistinctNames), "<P/>"},
    };

    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text.substr (0, 80));
        // The shaped parse must read each input exactly as the plain expected document reads.
        const auto gated = XmlGate::parse (text.data(), text.size(), shape);
        const auto plain = juce::parseXML (expected);
        ASSERT_NE (gated, nullptr);
        ASSERT_NE (plain, nullptr);
        EXPECT_TRUE (gated->isEquivalentTo (plain.get(), false));
        // Comparing toString checks the serialised text as well, so the kept comment and the
        // emptied elements must come out exactly as parseXML writes them.
        EXPECT_EQ (gated->toString(), plain->toString());
    }

    // Another root is no document of the shape; and what the gate refuses it
    // refuses whatever the shape.
    const std::string refused[] = {
        "<Q name=\"A\"><PARAM id=\"x\"/></Q>",
        "<PARAM id=\"x\"/>",
        withDistinctNames (XmlGate::maxDistinctNames + 1),
        "<P a=\"1\"b=\"2\"/>",
        "<P><X></Y></P>",
    };
    // Shape or not, refusal yields null. The over-limit case shows that distinct names are counted
    // before anything is stripped.
    for (const auto& text : refused)
        EXPECT_EQ (XmlGate::parse (text.data(), text.size(), shape), nullptr) << text;
}
