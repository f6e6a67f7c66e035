#pragma once

// Why PresetManager::savePreset wrote nothing. In every case the list, the
// current preset and any existing file are left as they were.
enum class PresetSaveFailure
{
    none,
    emptyName,         // the name is empty once trimmed
    folderNotCreated,  // the user preset folder cannot be created
    nameNotUsable,     // the name makes no file name inside the preset folder
    nameTooLong,       // the file would pass the reader's size bound, which it keeps under a shorter name
    nameUnreadable,    // the reader would refuse the file for characters of the name (half a surrogate pair)
    unreadable,        // the reader would refuse the file under any name: the settings themselves do not read back
    noFreeFileName,    // every numbered file name is taken by other files
    folderNotWritable, // no file can be created in the preset folder
    writeFailed,       // writing stopped short: the disk is full, or an I/O error
    replaceFailed,     // the written file could not take the old file's place
};
