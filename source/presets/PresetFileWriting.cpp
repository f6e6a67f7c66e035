#include "PresetFileWriting.h"

#include "NewFilePlacing.h"
#include "PresetFile.h"
#include "PresetFileName.h"
#include "PresetFolder.h"
#include "SavingTemporary.h"

namespace
{
// Removes the temporary on every way out; once it has been placed or has
// replaced the old file there is nothing left to remove.
struct TemporaryOwner
{
    ~TemporaryOwner() { file.deleteFile(); }

    const juce::File file;
};

PresetSaveFailure writeWhole (const juce::MemoryOutputStream& text, const juce::File& file)
{
    {
        juce::FileOutputStream out (file);
        if (!out.openedOk())
            return PresetSaveFailure::folderNotWritable;

        out.write (text.getData(), text.getDataSize());
        out.flush();
        if (out.getStatus().failed())
            return PresetSaveFailure::writeFailed;
    }

    // A write that stops short (a full disk) is not always reported as an
    // error by the stream, but the file's size tells.
    return file.getSize() == (juce::int64) text.getDataSize() ? PresetSaveFailure::none
                                                              : PresetSaveFailure::writeFailed;
}

// Why the reader would refuse this document. Of what goes into it only the
// name is the user's to change, so the name is the reason exactly when the
// same settings under a short plain name would read back; it is its length
// when the file would pass the reader's size bound.
PresetSaveFailure whyUnreadable (const juce::XmlElement& document, size_t numBytes)
{
    juce::XmlElement renamed (document);
    renamed.setAttribute ("name", "Preset");
    juce::MemoryOutputStream text;
    renamed.writeTo (text, {});
    if (!PresetFile::isReadableFileContent (text.getData(), text.getDataSize()))
        return PresetSaveFailure::unreadable;

    return numBytes > PresetFile::maxFileBytes ? PresetSaveFailure::nameTooLong : PresetSaveFailure::nameUnreadable;
}
} // namespace

PresetSaveFailure writeUserPresetFile (const juce::File& folder, const juce::String& category, const juce::String& name,
                                       const juce::XmlElement& document, juce::File& written)
{
    juce::MemoryOutputStream text;
    document.writeTo (text, {});

    // A file that the reader refuses would be saved but never listed, and
    // every further save would add another one: measured against the
    // reader's own bounds, not a guess at what it takes.
    if (!PresetFile::isReadableFileContent (text.getData(), text.getDataSize()))
        return whyUnreadable (document, text.getDataSize());

    auto failure = PresetSaveFailure::none;
    auto target = findFileForSaving (folder, category, name, failure);
    if (target.file == juce::File{})
        return failure;

    const TemporaryOwner temporary{SavingTemporary::createIn (folder)};
    if (temporary.file == juce::File{})
        return PresetSaveFailure::folderNotWritable;
    if (const auto writeFailure = writeWhole (text, temporary.file); writeFailure != PresetSaveFailure::none)
        return writeFailure;

    // Each lost race means another file now occupies one more candidate, so
    // the candidates run out before the attempts do.
    for (int attempt = 0; attempt <= PresetFileName::maxNumber; ++attempt)
    {
        if (target.holdsThisPreset)
        {
            // The preset's own file is replaced in one rename, so it is never
            // missing or half written.
            if (!juce::TemporaryFile (target.file, temporary.file).overwriteTargetFileWithTemporary())
                return PresetSaveFailure::replaceFailed;

            written = target.file;
            return PresetSaveFailure::none;
        }

        switch (placeAtNewName (temporary.file, target.file))
        {
            case NewFilePlacing::placed:
                written = target.file;
                return PresetSaveFailure::none;
            case NewFilePlacing::failed:
                return PresetSaveFailure::folderNotWritable;
            case NewFilePlacing::targetTaken:
                break;
        }

        target = findFileForSaving (folder, category, name, failure);
        if (target.file == juce::File{})
            return failure;
    }

    return PresetSaveFailure::noFreeFileName;
}
