// Binary value trees as JUCE's VST3 wrapper reads its private data from a
// host's project: reading must never crash, hang, read outside the data or
// ask for much more memory than the data holds (run with -malloc_limit_mb),
// and every property must read as a bool, as "Bypass" is read.
#include <juce_data_structures/juce_data_structures.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto tree = juce::ValueTree::readFromData (data, size);

    (void) static_cast<bool> (tree.getProperty ("Bypass", juce::var (false)));
    for (int i = 0; i < tree.getNumProperties(); ++i)
        (void) static_cast<bool> (tree.getProperty (tree.getPropertyName (i)));

    return 0;
}
