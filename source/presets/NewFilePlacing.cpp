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
std::atomic<bool> skipRenameAndLink{false};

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
bool cannotLink (int error) { return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK; }

NewFilePlacing placeByReservation (const char* source, const char* target)
{
    // A file system without hard links (FAT on a stick, some network shares)
    // still creates a file only where none is: the empty file created here
    // reserves the name, so no other saver can take it, and the finished
    // file then replaces this saver's own reservation. A check followed by a
    // rename would let two savers each find the name free, and the second
    // rename would replace the first one's preset.
    const auto reservation = ::open (target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (reservation < 0)
        return errno == EEXIST ? NewFilePlacing::targetTaken : NewFilePlacing::failed;
    ::close (reservation);

    if (::rename (source, target) == 0)
        return NewFilePlacing::placed;

    // Savers create files only where none is, and replace only a file that
    // holds their own preset, which an empty one never does: the reservation
    // is still this saver's to remove.
    ::unlink (target);
    return NewFilePlacing::failed;
}

NewFilePlacing placeWithLink (const char* source, const char* target)
{
    // A hard link cannot replace anything; the source's own name is dropped
    // afterwards (a kill in between leaves only a temporary behind).
    if (::link (source, target) == 0)
    {
        ::unlink (source);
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
    const auto sourcePath = source.getFullPathName().toStdString();
    const auto targetPath = target.getFullPathName().toStdString();

    if (skipRenameAndLink.load())
        return placeByReservation (sourcePath.c_str(), targetPath.c_str());

#if JUCE_LINUX && defined(RENAME_NOREPLACE)
    if (::renameat2 (AT_FDCWD, sourcePath.c_str(), AT_FDCWD, targetPath.c_str(), RENAME_NOREPLACE) == 0)
        return NewFilePlacing::placed;
    if (errno == EEXIST)
        return NewFilePlacing::targetTaken;
    // Older kernels and some file systems do not know the flag; a link does
    // the same job there.
    if (errno != EINVAL && errno != ENOSYS && !cannotLink (errno))
        return NewFilePlacing::failed;
#endif

    return placeWithLink (sourcePath.c_str(), targetPath.c_str());
#endif
}

void placeAsWithoutLinksForTesting (bool shouldSkipRenameAndLink) { skipRenameAndLink = shouldSkipRenameAndLink; }
