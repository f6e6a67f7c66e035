#include "PresetDocument.h"
#include "PresetManager.h"
#include "engine/PluginProcessor.h"

namespace
{
// Writes through a temporary sibling that then replaces the target, so a
// crash or a full disk never leaves a half-written preset and an existing
// file survives a failed write. The temporary's extension keeps a leftover
// out of the preset list.
bool writeDocumentSafely (const juce::XmlElement& document, const juce::File& target)
{
    const auto temporary = target.getParentDirectory().getNonexistentChildFile (
        target.getFileNameWithoutExtension() + "_saving", ".tmp", false);
    juce::TemporaryFile writer (target, temporary);

    {
        juce::FileOutputStream out (writer.getFile());
        if (!out.openedOk())
            return false;

        document.writeTo (out, {});
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    return writer.overwriteTargetFileWithTemporary();
}
} // namespace

bool PresetManager::savePreset (const juce::String& name, const juce::String& category)
{
    const juce::ScopedLock stateGuard (processor.stateLock);
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return false;

    const auto folder = getUserPresetFolder();
    if (!folder.isDirectory() && folder.createDirectory().failed())
        return false;

    const auto file = getUserPresetFile (folder, category, trimmed);
    if (file == juce::File{})
        return false;

    const auto document = PresetDocument::createUserDocument (trimmed, category, processor.apvts.copyState());
    if (!writeDocumentSafely (*document, file))
        return false;

    processor.apvts.state.setProperty ("presetName", trimmed, nullptr);
    lastLoadedName = trimmed;
    scanPresets();
    return true;
}
