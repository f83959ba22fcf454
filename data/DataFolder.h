#pragma once

#include <string>
#include <vector>

// The data folder of one running program (".kalmeno" of the working directory): the lock
// that lets only one copy of the program use it, the clean-up of what a killed save left,
// and the copy kept of a damaged file before anything overwrites it.
class DataFolder {
public:
    explicit DataFolder(const char* path);
    ~DataFolder();
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    // Takes the folder for this run: an advisory lock on a file in it, held until the object
    // goes; in a folder the user may only read, on the lock file opened for reading or on the
    // folder itself. False when another copy of the program holds it (or the folder cannot
    // be opened at all). The system drops the lock when a process ends in any way, so a
    // crashed copy never locks the user out.
    bool Lock();
    bool IsLocked() const { return lockFd >= 0; }
    // Why the last Lock failed, in the words the user is told: another copy runs here, the
    // folder is a file, cannot be entered, or its lock file is a link (the lock file is never
    // followed: it would create or lock a file elsewhere).
    std::string LockFailure() const;

    // Removes the temporary files that saves of the program's own files leave when they are
    // killed midway, in the folder and in its archive folder; only names of the saver's
    // pattern ("towary.dat.tmp1a2b3c", "fvat_00012_2026.fvt.tmp00ff12"), only while the
    // folder is locked. The names removed.
    std::vector<std::string> RemoveLeftoverTemporaries();

    // Copies the file at `path` beside it as "<path>.uszkodzony-YYYYMMDD-HHMMSS" (a further
    // "-2", "-3", ... when that name is taken) and syncs the copy; the copy's path, or empty
    // when no whole copy could be made.
    static std::string KeepDamagedCopy(const std::string& path);

    // Why a data file that is there cannot be read, in the user's words: its kind when it is
    // no regular file ("to jest potok (FIFO)"), else the reason its opening or reading fails.
    static std::string UnreadableReason(const std::string& path);

    // Whether `name` is a temporary file of a save of `target` (both plain file names).
    static bool IsTemporaryOf(const std::string& name, const std::string& target);

    std::string path;

private:
    int lockFd;
    int lockError = 0;
};
