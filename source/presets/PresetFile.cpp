/*
 * Reads user preset files and turns them into parsed documents and list entries. A platform reader
 * opens the file once, checks what it opened, and reads it whole under the size bound. Then a
 * byte-order mark is looked for: UTF-16 text is converted strictly to UTF-8, and a UTF-8 mark is
 * skipped. The text then passes the XML gate with the format's tags and attributes, and the root
 * tag is checked. readUserEntry builds a list row from the root, with fallbacks for a missing name
 * or category.
 */
#include "PresetFile.h"

#include "PresetDocument.h"

#include <string>

#if !JUCE_WINDOWS
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace PresetFile
{
namespace
{
#if JUCE_WINDOWS
// The size is checked before opening and the bytes are counted again after reading. Asking for one
// byte beyond the bound catches a file that grew between the two.
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file)
{
    if (!file.existsAsFile() || file.getSize() > (juce::int64) maxFileBytes)
        return std::nullopt;

    juce::FileInputStream in (file);
    if (!in.openedOk())
        return std::nullopt;

    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, (juce::ssize_t) maxFileBytes + 1);
    if (bytes.getSize() > maxFileBytes)
        return std::nullopt;

    return bytes;
}
#else
// Closes the descriptor on every return from readRegularFile; a negative fd means the open failed,
// so nothing is closed.
struct OpenFile
{
    ~OpenFile()
    {
        if (fd >= 0)
            ::close (fd);
    }

    const int fd;
};

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file)
{
    // Non-blocking, so that opening a pipe returns at once; what was opened
    // is then checked, so nothing can be swapped in between check and read.
    const OpenFile opened{::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    const auto fd = opened.fd;
    if (fd < 0)
        return std::nullopt;

    struct stat info
    {
    };
    // fstat looks at the opened descriptor, not the path, so these checks hold for exactly what is
    // read. Folders, pipes and devices fail S_ISREG. A negative size is refused before the
    // unsigned cast.
    if (::fstat (fd, &info) != 0 || !S_ISREG (info.st_mode) || info.st_size < 0 ||
        (juce::uint64) info.st_size > maxFileBytes)
        return std::nullopt;

    // One byte more than the size tells a file that grew since fstat.
    juce::MemoryBlock bytes ((size_t) info.st_size + 1);
    size_t total = 0;
    while (total < bytes.getSize())
    {
        const auto got = ::read (fd, static_cast<char*> (bytes.getData()) + total, bytes.getSize() - total);
        // A read that a signal interrupted is retried rather than treated as a failure.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        // End of file; a file that shrank since fstat simply yields fewer bytes.
        if (got == 0)
            break;
        total += (size_t) got;
    }

    // Only filling the extra byte makes total exceed st_size, which means the file grew.
    if (total > (size_t) info.st_size)
        return std::nullopt;

    // Trims the block to the bytes actually read, dropping the unused extra byte.
    bytes.setSize (total);
    return bytes;
}
#endif

// Strict UTF-16 (paired surrogates only) to UTF-8.
std::optional<std::string> utf16ToUtf8 (const juce::uint8* data, size_t numBytes, bool bigEndian)
{
    // An odd byte count cannot be made of whole 16-bit units.
    if (numBytes % 2 != 0)
        return std::nullopt;

    const auto unitAt = [&] (size_t i)
    { return (juce::uint32) (bigEndian ? (data[i] << 8) | data[i + 1] : (data[i + 1] << 8) | data[i]); };

    std::string text;
    text.reserve (numBytes * 3 / 2);
    for (size_t i = 0; i < numBytes; i += 2)
    {
        auto c = unitAt (i);
        // A low surrogate with no high surrogate before it is refused.
        if (c >= 0xdc00 && c <= 0xdfff)
            return std::nullopt;

        if (c >= 0xd800 && c <= 0xdbff)
        {
            if (i + 4 > numBytes)
                return std::nullopt;

            const auto low = unitAt (i + 2);
            if (low < 0xdc00 || low > 0xdfff)
                return std::nullopt;

            // For high 0xd83d and low 0xde00: 0x10000 + (0x3d << 10) + 0x200 = 0x10000 + 0xf400 +
            // 0x200 = 0x1f600.
            c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
            // Steps over the low unit, on top of the loop's own step.
            i += 2;
        }

        char encoded[4];
        // Four bytes hold any code point up to 0x10ffff, which is the highest a surrogate pair
        // yields.
        const auto length = juce::CharPointer_UTF8 (encoded).getBytesRequiredFor ((juce::juce_wchar) c);
        juce::CharPointer_UTF8 writer (encoded);
        writer.write ((juce::juce_wchar) c);
        text.append (encoded, length);
    }

    return text;
}

// A user file's bytes, read as parse reads them: as JUCE reads files, a
// UTF-8 byte-order mark is skipped and a text starting with a UTF-16
// byte-order mark is converted.
std::unique_ptr<juce::XmlElement> parseContent (const juce::uint8* data, size_t size)
{
    // FF FE marks little-endian and FE FF big-endian, so a first byte of 0xfe selects big-endian.
    // The two mark bytes are not passed on.
    if (size >= 2 && ((data[0] == 0xff && data[1] == 0xfe) || (data[0] == 0xfe && data[1] == 0xff)))
    {
        const auto text = utf16ToUtf8 (data + 2, size - 2, data[0] == 0xfe);
        return text.has_value() ? parseText (text->data(), text->size()) : nullptr;
    }

    const auto bomLength = size >= 3 && data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf ? 3u : 0u;
    return parseText (reinterpret_cast<const char*> (data) + bomLength, size - bomLength);
}
} // namespace

std::optional<juce::MemoryBlock> readBytes (const juce::File& file) { return readRegularFile (file); }

std::unique_ptr<juce::XmlElement> parseText (const char* utf8, size_t numBytes)
{
    // Built once, on the first call; it limits the gate to the format's root tag, parameter tag
    // and attribute names.
    static const XmlGate::Shape shape{PresetDocument::rootTag, PresetDocument::paramTag,
                                      PresetDocument::attributeNames};
    auto root = XmlGate::parse (utf8, numBytes, shape);
    if (root == nullptr || !PresetDocument::isPresetRoot (*root))
        return {};

    return root;
}

std::unique_ptr<juce::XmlElement> parse (const juce::File& file)
{
    const auto bytes = readBytes (file);
    if (!bytes.has_value())
        return {};

    return parseContent (static_cast<const juce::uint8*> (bytes->getData()), bytes->getSize());
}

bool isReadableFileContent (const void* data, size_t numBytes)
{
    // The size is checked first, so content that readBytes would refuse is never parsed.
    return numBytes <= maxFileBytes && parseContent (static_cast<const juce::uint8*> (data), numBytes) != nullptr;
}

std::optional<PresetEntry> readUserEntry (const juce::File& file)
{
    const auto root = parse (file);
    if (root == nullptr)
        return std::nullopt;

    // A missing name falls back to the file's name without extension, and a missing category reads
    // as "Texture". The row is not a factory row and holds no text, only its file.
    return PresetEntry{root->getStringAttribute ("name", file.getFileNameWithoutExtension()),
                       root->getStringAttribute ("category", "Texture"),
                       false,
                       {},
                       file};
}
} // namespace PresetFile
