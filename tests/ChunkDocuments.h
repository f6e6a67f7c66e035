#pragma once

// Host state chunks as JUCE lays them out, and documents built to hurt an XML
// reader, shared by the tests of the readers and of the bundle.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace testing_support
{
// A host chunk as AudioProcessor::copyXmlToBinary lays it out, around any
// text: "VC2!", the text's length, the text, a zero byte.
inline juce::MemoryBlock binaryXmlChunk (const void* text, size_t numBytes)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) numBytes);
    out.write (text, numBytes);
    out.writeByte (0);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock binaryXmlChunk (const juce::String& text)
{
    return binaryXmlChunk (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

inline juce::MemoryBlock binaryXmlChunk (const std::string& text) { return binaryXmlChunk (text.data(), text.size()); }

inline juce::MemoryBlock binaryXmlChunk (const char* text) { return binaryXmlChunk (std::string (text)); }

// A VST3 host keeps the plug-in's own state (the component chunk) as base64
// text inside its record of the component; these take it out and put one in.
inline juce::MemoryBlock componentChunkOf (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock chunk;
    if (const auto document = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (const auto* component = document->getChildByName ("IComponent"))
            chunk.fromBase64Encoding (component->getAllSubText());
    return chunk;
}

inline juce::MemoryBlock withComponentChunk (const juce::MemoryBlock& hostState, const juce::MemoryBlock& chunk)
{
    const auto document = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = document != nullptr ? document->getChildByName ("IComponent") : nullptr;
    if (component == nullptr)
        return {};

    component->deleteAllTextElements();
    component->addTextElement (chunk.toBase64Encoding());
    juce::MemoryBlock hostChunk;
    juce::AudioProcessor::copyXmlToBinary (*document, hostChunk);
    return hostChunk;
}

inline std::string repeated (const std::string& text, int count)
{
    std::string result;
    result.reserve (text.size() * (size_t) count);
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

struct HostileDocument
{
    const char* what;
    std::string text;
};

// Documents whose root is `root` (with the attributes a listed preset needs)
// and which hold one hostile construct each. "../outside.dtd" names a file
// beside the preset folder, which the preset tests create.
inline std::vector<HostileDocument> hostileDocuments (const std::string& root)
{
    const auto open = "<" + root + " name=\"Hostile\" category=\"Ambient\">";
    const auto close = "</" + root + ">";
    const auto param = std::string ("<PARAM id=\"mix\" value=\"0.9\"/>");

    std::string laughs = "<!DOCTYPE " + root + " [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i)
        laughs +=
            "<!ENTITY l" + std::to_string (i) + " \"" + repeated ("&l" + std::to_string (i - 1) + ";", 10) + "\">";
    laughs += "]>" + open + "&l9;" + close;

    return {
        {"entity that refers to itself", "<!DOCTYPE " + root + " [<!ENTITY a \"&a;\">]><" + root +
                                             " name=\"&a;\" category=\"Ambient\">" + param + close},
        {"entity used thousands of times",
         "<!DOCTYPE " + root + " [<!ENTITY e \"0123456789\">]>" + open + repeated ("&e;", 20000) + param + close},
        {"nested entity expansion", laughs},
        {"&amp; a million times", open + "<PARAM id=\"x\" value=\"" + repeated ("&amp;", 1000000) + "\"/>" + close},
        {"processing instruction and text inside an element", open + "<?x?>b" + param + close},
        {"deep nesting", open + repeated ("<a>", 50000) + repeated ("</a>", 50000) + close},
        {"a million unknown children", open + repeated ("<x/>", 1000000) + close},
        {"two hundred thousand unknown children", open + repeated ("<x/>", 200000) + close},
        {"malformed UTF-8 in a closing tag", open + "<PARAM id=\"mix\" value=\"0.9\"></PARAM\xf0>" + close},
        {"UTF-8 cut off at the end", open + param + "\xe3\x81"},
        {"SYSTEM entity naming another file", "<!DOCTYPE " + root + " SYSTEM \"../outside.dtd\"><" + root +
                                                  " name=\"&leak;\" category=\"Ambient\">" + param + close},
        {"parameter entity naming another file", "<!DOCTYPE " + root +
                                                     " [<!ENTITY % p SYSTEM \"../outside.dtd\"> %p;]><" + root +
                                                     " name=\"&leak;\" category=\"Ambient\">" + param + close},
        {"SYSTEM entity naming a device", "<!DOCTYPE " + root + " [<!ENTITY z SYSTEM \"/dev/zero\">]><" + root +
                                              " name=\"&z;\" category=\"Ambient\">" + param + close},
        {"two value attributes on one PARAM", open + "<PARAM id=\"mix\" value=\"0.9\" value=\"0.1\"/>" + close},
        {"CDATA section", open + "<![CDATA[x]]>" + param + close},
        {"binary property with a negative length",
         "<" + root + " name=\"Hostile\" category=\"Ambient\" base64:x=\"-1.25\">" + param + close},
        {"binary noise", std::string ("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
    };
}
} // namespace testing_support
