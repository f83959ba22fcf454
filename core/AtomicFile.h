#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Writes a whole file or nothing. The pieces go, one after another, to a new file beside the
// target (named by AtomicTemporaryName, the name start-up knows a killed write by), are
// synced, and the new file is renamed over the target; the directory is synced after. A file
// that was there keeps its permissions, a new one gets the umask's. On a failure at any step
// an existing file of that name stays as it was, no temporary file is left, and `error`
// holds the errno (ENOENT for an empty path, EISDIR for a directory).
bool WriteFileAtomically(const char* path, std::initializer_list<std::string_view> pieces,
                         int& error);

// "<path>.tmp" and six lower-case hexadecimal digits of `number`.
std::string AtomicTemporaryName(const std::string& path, unsigned number);

// Why a write failed, in the words the user is told ("nie ma takiego katalogu").
const char* WriteFailureReason(int error);
