#pragma once

#include "PresetEntry.h"
#include "engine/XmlGate.h"

#include <optional>

// Reading preset documents, which come from outside (downloaded packs, shared
// folders). A user file is opened only when it is a regular file of at most
// maxFileBytes (a symbolic link is followed only to such a file), read whole
// into memory without ever blocking, and parsed from that text through the
// XML gate, so nothing outside the file is ever read.
namespace PresetFile
{
constexpr size_t maxFileBytes = XmlGate::maxDocumentBytes;

// The bytes of a regular file of at most maxFileBytes; nothing for a folder,
// a pipe, a device, a missing or unreadable file, a larger one, or one that
// grows while it is read.
std::optional<juce::MemoryBlock> readBytes (const juce::File& file);

// The root of a preset document in UTF-8 text, or nullptr when the gate
// refuses the text or the root is not "QuorvalePreset" (letter case ignored).
// It holds only what readers of the format look at: the root and its "PARAM"
// elements, with the tags spelt so, and the format's attributes.
std::unique_ptr<juce::XmlElement> parseText (const char* utf8, size_t numBytes);

// The same for a user file. As JUCE reads files, a UTF-8 byte-order mark is
// skipped and a text starting with a UTF-16 byte-order mark is converted.
std::unique_ptr<juce::XmlElement> parse (const juce::File& file);

// The list entry of a user file, named and categorised as the preset list
// does it; nothing when the file holds no readable preset.
std::optional<PresetEntry> readUserEntry (const juce::File& file);

// True when a user file holding exactly these bytes would be read: no larger
// than maxFileBytes, and a document that parse takes. Saving checks what it
// is about to write with this, so that it never writes a preset that the
// list then leaves out.
bool isReadableFileContent (const void* data, size_t numBytes);
} // namespace PresetFile
