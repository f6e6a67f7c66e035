// Host state chunks: reading must never crash, hang or read outside the data,
// and whatever it accepts must be safe to install and to save again.
#include "engine/NumberText.h"
#include "engine/StateChunk.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The fuzzer's bytes are the XML text; the chunk header is added here so
    // that mutations spend their effort on the text.
    juce::MemoryOutputStream chunk;
    chunk.writeInt (0x21324356);
    chunk.writeInt ((int) size);
    chunk.write (data, size);
    chunk.writeByte (0);

    auto tree = StateChunk::read (chunk.getData(), (int) chunk.getDataSize(), "PARAMS");
    if (!tree.isValid())
        return 0;

    for (const auto& child : tree)
        if (child.hasProperty ("value"))
            if (!NumberText::readFinite (child["value"]).has_value())
                __builtin_trap();

    (void) (float) (double) tree.getProperty ("uiScale", 1.0);
    (void) (bool) tree.getProperty ("wetOnlyLock", false);
    if (auto xml = tree.createXml())
        (void) xml->toString();
    return 0;
}
