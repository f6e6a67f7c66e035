// Preset files: reading must never crash or hang, and every value that
// reaches a parameter must be finite. The fuzzer's bytes are a whole file,
// read as the preset list reads one (byte-order marks and UTF-16 included).
#include "presets/PresetDocument.h"
#include "presets/PresetFile.h"

#include <cmath>

namespace
{
// One file per fuzzing process, rewritten for every input.
struct FuzzFile
{
    ~FuzzFile() { file.deleteFile(); }

    const juce::File file = juce::File::createTempFile ("qvlp");
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const FuzzFile input;
    {
        juce::FileOutputStream out (input.file);
        if (!out.openedOk() || !out.setPosition (0) || out.truncate().failed() || !out.write (data, size))
            __builtin_trap();
    }

    const auto root = PresetFile::parse (input.file);
    if (root == nullptr)
        return 0;

    (void) root->getStringAttribute ("name");
    (void) root->getStringAttribute ("category", "Texture");
    for (const auto* param : root->getChildIterator())
        if (PresetDocument::isParamElement (*param))
            if (const auto value = PresetDocument::readValue (*param); value.has_value() && !std::isfinite (*value))
                __builtin_trap();

    (void) root->toString();
    return 0;
}
