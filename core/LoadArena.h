#pragma once

#include <cstddef>

// Memory for what a store load makes, the entries and their texts, handed out back to back
// from blocks of 2 MB pages. A store of 100,000 contractors is some 40 MB in 400,000 pieces;
// taken from the heap, each of its ten thousand fresh pages cost a page fault, and those
// faults were most of the program's start-up. A piece goes back on its own, from any thread,
// as heap memory does (Release); a block is used again once all its pieces are back.
//
// While a LoadArena lives on a thread, Allocate on that thread hands out pieces; scopes may
// nest. Everything else about the pieces is as with the heap: whoever frees an entry or a text
// first asks Release, which tells a piece of an arena from any other pointer.
class LoadArena {
public:
    LoadArena();
    ~LoadArena();
    LoadArena(const LoadArena&) = delete;
    LoadArena& operator=(const LoadArena&) = delete;

    // `bytes` (aligned for any entry) from the calling thread's arena; null when no arena is
    // open on the thread, the piece is large, or the system gave no room: the caller then
    // takes heap memory.
    static void* Allocate(std::size_t bytes);
    // Takes back a piece Allocate handed out, on any thread; false, doing nothing, for any
    // other pointer (null among them).
    static bool Release(void* piece);
    // Blocks holding pieces or open for more, in all threads.
    static int BlocksInUse();
};
