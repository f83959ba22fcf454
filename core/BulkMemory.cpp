#include "core/BulkMemory.h"

#include <cstdint>

#include <sys/mman.h>

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

std::size_t Rounded(std::size_t bytes) {
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

} // namespace

// Mapped a huge page larger than needed, then cut to start and end on huge-page bounds, so
// that every page of it can be a huge one.
void* MapBulk(std::size_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX - 2 * kHugePage)
        return nullptr;
    const std::size_t rounded = Rounded(bytes);
    void* raw = ::mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    char* const start = static_cast<char*>(raw);
    char* const aligned = reinterpret_cast<char*>(
        (reinterpret_cast<std::uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1));
    if (aligned > start)
        ::munmap(start, std::size_t(aligned - start));
    char* const end = start + rounded + kHugePage;
    if (end > aligned + rounded)
        ::munmap(aligned + rounded, std::size_t(end - (aligned + rounded)));
    // Both are requests the system may refuse; the memory is the same without them.
    ::madvise(aligned, rounded, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    ::madvise(aligned, rounded, MADV_POPULATE_WRITE);
#endif
    return aligned;
}

void UnmapBulk(void* memory, std::size_t bytes) {
    if (memory && bytes > 0)
        ::munmap(memory, Rounded(bytes));
}
