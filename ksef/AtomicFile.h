#pragma once

#include <string>

// Writes a whole file or nothing: the bytes go to a new file next to the target, are synced,
// and the new file is renamed over the target. A failure at any step leaves an existing file
// of that name as it was and no temporary file behind; `error` then holds the errno.
bool WriteFileAtomically(const char* path, const std::string& bytes, int& error);
