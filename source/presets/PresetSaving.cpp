#include "PresetDocument.h"
#include "PresetManager.h"
#include "engine/PluginProcessor.h"

namespace
{
// Writes through a temporary sibling that then replaces the target, so a
// crash or a full disk never leaves a half-written preset and an existing
// file survives a failed write. The temporary's name is short and fixed in
// length, so it fits wherever the target's name fits, and its extension keeps
// a leftover out of the preset list.
PresetSaveFailure writeDocumentSafely (const juce::XmlElement& document, const juce::File& target)
{
    juce::MemoryOutputStream text;
    document.writeTo (text, {});

    const auto temporary = target.getParentDirectory().getNonexistentChildFile (
        ".saving-" + juce::String::toHexString (juce::Random().nextInt()), ".tmp", false);
    juce::TemporaryFile writer (target, temporary);

    {
        juce::FileOutputStream out (writer.getFile());
        if (!out.openedOk())
            return PresetSaveFailure::folderNotWritable;

        out.write (text.getData(), text.getDataSize());
        out.flush();
        if (out.getStatus().failed())
            return PresetSaveFailure::writeFailed;
    }

    // A write that stops short (a full disk) is not always reported as an
    // error by the stream, but the file's size tells.
    if (writer.getFile().getSize() != (juce::int64) text.getDataSize())
        return PresetSaveFailure::writeFailed;

    return writer.overwriteTargetFileWithTemporary() ? PresetSaveFailure::none : PresetSaveFailure::replaceFailed;
}
} // namespace

bool PresetManager::savePreset (const juce::String& name, const juce::String& category)
{
    const juce::ScopedLock stateGuard (processor.stateLock);
    const auto trimmed = name.trim();
    juce::File file;
    lastSaveFailure = writeUserPreset (trimmed, category, file);
    if (lastSaveFailure != PresetSaveFailure::none)
        return false;

    processor.apvts.state.setProperty ("presetName", trimmed, nullptr);
    lastLoadedName = trimmed;
    loaded = {processor.apvts.state, false, trimmed, file};
    scanPresets();
    return true;
}

PresetSaveFailure PresetManager::writeUserPreset (const juce::String& trimmed, const juce::String& category,
                                                  juce::File& file)
{
    if (trimmed.isEmpty())
        return PresetSaveFailure::emptyName;

    const auto folder = getUserPresetFolder();
    if (!folder.isDirectory() && folder.createDirectory().failed())
        return PresetSaveFailure::folderNotCreated;

    auto failure = PresetSaveFailure::none;
    file = findFileForSaving (folder, category, trimmed, failure);
    if (file == juce::File{})
        return failure;

    const auto document = PresetDocument::createUserDocument (trimmed, category, processor.apvts.copyState());
    return writeDocumentSafely (*document, file);
}
