#pragma once

#include <cstddef>

// Anonymous memory for a large buffer (a whole store file read or written), in 2 MB pages
// where the system gives them and made present at once: touched page by page, the 4 kB
// pages of a 20 MB file cost five thousand page faults. Null when there is no such memory.
void* MapBulk(std::size_t bytes);
// Gives back what MapBulk(bytes) gave.
void UnmapBulk(void* memory, std::size_t bytes);
