#include "NewFilePlacing.h"

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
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

    // A file system without hard links (FAT on a stick, some network shares)
    // leaves only check-then-rename, which is exact unless two savers meet.
    struct stat info
    {
    };
    if (::lstat (target, &info) == 0)
        return NewFilePlacing::targetTaken;
    if (errno != ENOENT)
        return NewFilePlacing::failed;

    return ::rename (source, target) == 0 ? NewFilePlacing::placed : NewFilePlacing::failed;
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
