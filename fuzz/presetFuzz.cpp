// Preset documents: reading must never crash or hang, and every value that
// reaches a parameter must be finite.
#include "presets/PresetDocument.h"
#include "presets/PresetFile.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto root = PresetFile::parseText (reinterpret_cast<const char*> (data), size);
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
