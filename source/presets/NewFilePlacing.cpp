#include "NewFilePlacing.h"

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

#include <atomic>

namespace
{
std::atomic<int> refusedLinkError{0};

#if JUCE_WINDOWS
NewFilePlacing placeWithMove (const juce::File& source, const juce::File& target)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing target.
    if (MoveFileExW (source.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(),
                     MOVEFILE_WRITE_THROUGH))
        return NewFilePlacing::placed;

    const auto error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? NewFilePlacing::targetTaken
                                                                       : NewFilePlacing::failed;
}
#else
// The answers by which a file system says it has no hard links (or no more
// for this file); some FUSE file systems say "not implemented".
bool cannotLink (int error)
{
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS;
}

#if JUCE_LINUX && defined(RENAME_NOREPLACE)
int renameNoReplace (const char* sourcePath, const char* targetPath)
{
    if (refusedLinkError.load() != 0)
    {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2 (AT_FDCWD, sourcePath, AT_FDCWD, targetPath, RENAME_NOREPLACE);
}
#endif

int hardLink (const char* sourcePath, const char* targetPath)
{
    if (const auto error = refusedLinkError.load(); error != 0)
    {
        errno = error;
        return -1;
    }
    return ::link (sourcePath, targetPath);
}

NewFilePlacing placeByReservation (const juce::File& source, const juce::File& target)
{
    // A file system without hard links (FAT on a stick, some network shares)
    // still creates a file only where none is: the empty file created here
    // reserves the name, so no other saver can take it, and the finished
    // file then replaces this saver's own reservation. A check followed by a
    // rename would let two savers each find the name free, and the second
    // rename would replace the first one's preset. A save killed in between
    // leaves the empty file for good: it is never listed, and only sends the
    // preset of this name on to the next free name.
    if (const auto reserved = createEmptyAtNewName (target); reserved != NewFilePlacing::placed)
        return reserved;

    const auto* targetPath = target.getFullPathName().toRawUTF8();
    if (::rename (source.getFullPathName().toRawUTF8(), targetPath) == 0)
        return NewFilePlacing::placed;

    // Savers create files only where none is, and replace only a file that
    // holds their own preset, which an empty one never does: the reservation
    // is still this saver's to remove.
    ::unlink (targetPath);
    return NewFilePlacing::failed;
}

NewFilePlacing placeWithLink (const juce::File& source, const juce::File& target)
{
    const auto* sourcePath = source.getFullPathName().toRawUTF8();
    const auto* targetPath = target.getFullPathName().toRawUTF8();

    // A hard link cannot replace anything; the source's own name is dropped
    // afterwards (a kill in between leaves only a temporary behind).
    if (hardLink (sourcePath, targetPath) == 0)
    {
        ::unlink (sourcePath);
        return NewFilePlacing::placed;
    }

    if (errno == EEXIST)
        return NewFilePlacing::targetTaken;
    if (!cannotLink (errno))
        return NewFilePlacing::failed;

    return placeByReservation (source, target);
}
#endif
} // namespace

NewFilePlacing placeAtNewName (const juce::File& source, const juce::File& target)
{
#if JUCE_WINDOWS
    return placeWithMove (source, target);
#else
#if JUCE_LINUX && defined(RENAME_NOREPLACE)
    if (renameNoReplace (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return NewFilePlacing::placed;
    if (errno == EEXIST)
        return NewFilePlacing::targetTaken;
    // Older kernels and some file systems do not know the flag; a link does
    // the same job there.
    if (errno != EINVAL && !cannotLink (errno))
        return NewFilePlacing::failed;
#endif

    return placeWithLink (source, target);
#endif
}

NewFilePlacing createEmptyAtNewName (const juce::File& target)
{
#if JUCE_WINDOWS
    const auto handle = CreateFileW (target.getFullPathName().toWideCharPointer(), GENERIC_WRITE, 0, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_EXISTS ? NewFilePlacing::targetTaken : NewFilePlacing::failed;

    CloseHandle (handle);
    return NewFilePlacing::placed;
#else
    const auto fd = ::open (target.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno == EEXIST ? NewFilePlacing::targetTaken : NewFilePlacing::failed;

    ::close (fd);
    return NewFilePlacing::placed;
#endif
}

void placeAsWithoutLinksForTesting (int linkError) { refusedLinkError = linkError; }
