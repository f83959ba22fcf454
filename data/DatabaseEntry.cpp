/*
 * Takes an entry's memory from LoadArena when it gives room, else from the heap, and releases it
 * likewise.
 */
#include "data/DatabaseEntry.h"

#include "core/LoadArena.h"

#include <new>

void* DatabaseEntry::operator new(std::size_t bytes) {
    if (void* room = LoadArena::Allocate(bytes))
        return room;
    return ::operator new(bytes);
}

void DatabaseEntry::operator delete(void* entry) noexcept {
    if (!LoadArena::Release(entry))
        ::operator delete(entry);
}
