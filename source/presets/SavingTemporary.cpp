#include "SavingTemporary.h"

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace SavingTemporary
{
namespace
{
const juce::String prefix (".saving-");
const juce::String suffix (".tmp");
constexpr int numHexDigits = 8;

enum class Creation
{
    created,
    nameTaken,
    failed,
};

Creation createExclusively (const juce::File& file)
{
#if JUCE_WINDOWS
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_EXISTS ? Creation::nameTaken : Creation::failed;

    CloseHandle (handle);
    return Creation::created;
#else
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno == EEXIST ? Creation::nameTaken : Creation::failed;

    ::close (fd);
    return Creation::created;
#endif
}
} // namespace

juce::File createIn (const juce::File& folder)
{
    juce::Random random;
    for (;;)
    {
        const auto digits = juce::String::toHexString (random.nextInt()).paddedLeft ('0', numHexDigits);
        const auto file = folder.getChildFile (prefix + digits + suffix);
        switch (createExclusively (file))
        {
            case Creation::created:
                return file;
            case Creation::failed:
                return {};
            case Creation::nameTaken:
                break;
        }
    }
}

bool isTemporaryName (const juce::String& fileName)
{
    if (!fileName.startsWith (prefix) || !fileName.endsWith (suffix) ||
        fileName.length() != prefix.length() + numHexDigits + suffix.length())
        return false;

    return fileName.substring (prefix.length(), prefix.length() + numHexDigits).containsOnly ("0123456789abcdef");
}

void removeStale (const juce::File& folder, juce::Time now)
{
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, prefix + "*" + suffix))
        if (isTemporaryName (file.getFileName()) && file.getLastModificationTime() < now - staleAge)
            file.deleteFile();
}

void removeStaleReservation (const juce::File& file, juce::Time now)
{
    // A reservation is replaced within moments of being made; an empty file
    // older than staleAge is a leftover, or at any rate holds nothing that
    // deleting it could lose.
    if (!file.isSymbolicLink() && file.existsAsFile() && file.getSize() == 0 &&
        file.getLastModificationTime() < now - staleAge)
        file.deleteFile();
}
} // namespace SavingTemporary
