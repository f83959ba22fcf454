#pragma once

#include <shared_mutex>

#include <initializer_list>
#include <string>
#include <string_view>

// Writes a whole file or nothing. The pieces go, one after another, to a new file beside the
// target (named by AtomicTemporaryName, the name start-up knows a killed write by), are
// synced, and the new file is renamed over the target; the directory is synced after. A file
// that was there keeps its permissions, a new one gets the umask's. On a failure at any step
// an existing file of that name stays as it was, no temporary file is left, and `error`
// holds the errno (ENOENT for an empty path).
//
// Only a regular file is replaced. A target that is anything else is refused before a byte
// is written, with the errno its kind gives (see TargetKindError): a directory, a FIFO, a
// device or a socket would otherwise become a regular file under the rename, and a symbolic
// link would stop being a link, its own target silently no longer receiving what is written.
// A link is refused rather than written through: the rename that makes the write whole
// would have to happen in the directory of the link's target, out of sight of the start-up
// clean-up, and every writer of the program refuses it the same way.
bool WriteFileAtomically(const char* path, std::initializer_list<std::string_view> pieces,
                         int& error);

// The errors by which a target of another kind than a regular file is refused: EISDIR for a
// directory, ELOOP for a symbolic link, ENXIO for a device, EPIPE for a FIFO, ENOTSOCK for a
// socket; 0 for a regular file or a name that is not there.
int TargetKindError(const char* path);

// What a file that is not a regular one is, in the user's words ("to jest potok (FIFO)"), by
// its lstat mode; null for a regular file.
const char* FileKindWords(unsigned mode);

// "<path>.tmp" and six lower-case hexadecimal digits of `number`.
std::string AtomicTemporaryName(const std::string& path, unsigned number);

// Why a write failed, in the words the user is told ("nie ma takiego katalogu").
const char* WriteFailureReason(int error);

// Held shared by every atomic write from the making of its temporary file until the rename,
// and alone by the removal of temporaries a killed save left (DataFolder): that removal,
// which runs beside the program's start, never takes the temporary of a write under way.
std::shared_mutex& TemporariesLock();
