#include "core/LoadArena.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include <sys/mman.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KALMENO_ARENA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KALMENO_ARENA_ASAN 1
#endif

#ifdef KALMENO_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr std::size_t kBlockSize = std::size_t(2) << 20; // one huge page
// Room for every block ever in use at once: address space only, taken once, its pages made
// present as pieces are written. About twenty million contractors.
constexpr std::size_t kRegionSize = std::size_t(8) << 30;
constexpr int kBlockCount = int(kRegionSize / kBlockSize);
// Blocks given back keep their pages up to this many; beyond it they return them to the
// system (a program that loaded a large store and removed it all keeps no memory for it).
constexpr std::size_t kKeptBlocks = 32;
constexpr std::size_t kAlignment = 16;
// Larger pieces come from the heap: they are rare, and would waste the end of a block.
constexpr std::size_t kLargestPiece = 64 * 1024;
#ifdef KALMENO_ARENA_ASAN
// Left unaddressable after every piece, so that the sanitizer sees a write past its end.
constexpr std::size_t kRedZone = 16;
#else
constexpr std::size_t kRedZone = 0;
#endif

struct alignas(kAlignment) Block {
    // Pieces out, plus one while a thread still hands out from the block.
    std::atomic<int> live;
};

// Before every piece: its size, for the sanitizer's bookkeeping when it comes back.
struct alignas(kAlignment) PieceHeader {
    std::size_t bytes;
};

struct Region {
    char* base = nullptr; // kBlockSize-aligned; null when the system gave no region
    std::atomic<int> fresh{0};
    std::atomic<int> inUse{0};
    std::mutex mutex; // guards `unused`
    std::vector<int> unused;
};

Region& TheRegion() {
    static Region* const region = [] {
        auto* made = new Region();
        void* pages = ::mmap(nullptr, kRegionSize + kBlockSize, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (pages != MAP_FAILED) {
            const auto at = reinterpret_cast<std::uintptr_t>(pages);
            made->base = reinterpret_cast<char*>((at + kBlockSize - 1) & ~(kBlockSize - 1));
            // Where the system offers huge pages only on request; it may refuse, and then the
            // pages are small ones, as from the heap.
            ::madvise(made->base, kRegionSize, MADV_HUGEPAGE);
        }
        return made;
    }();
    return *region;
}

Block* BlockAt(const Region& region, int index) {
    return reinterpret_cast<Block*>(region.base + std::size_t(index) * kBlockSize);
}

Block* TakeBlock() {
    Region& region = TheRegion();
    if (!region.base)
        return nullptr;
    int index = -1;
    bool fresh = false;
    {
        std::lock_guard<std::mutex> lock(region.mutex);
        if (!region.unused.empty()) {
            index = region.unused.back();
            region.unused.pop_back();
        }
    }
    if (index < 0) {
        index = region.fresh.fetch_add(1, std::memory_order_relaxed);
        if (index >= kBlockCount) {
            region.fresh.store(kBlockCount, std::memory_order_relaxed);
            return nullptr;
        }
        fresh = true;
    }
    Block* block = BlockAt(region, index);
#ifdef KALMENO_ARENA_ASAN
    __lsan_register_root_region(block, kBlockSize);
    // A block used before is unaddressable already: each piece was made so when it came
    // back, and what lies between and after the pieces never stopped being so.
    if (fresh)
        ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(block) + sizeof(Block),
                                  kBlockSize - sizeof(Block));
#else
    (void)fresh;
#endif
    block->live.store(1, std::memory_order_relaxed);
    region.inUse.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void GiveBack(Block* block) {
    Region& region = TheRegion();
    const int index = int((reinterpret_cast<char*>(block) - region.base) / kBlockSize);
#ifdef KALMENO_ARENA_ASAN
    __lsan_unregister_root_region(block, kBlockSize);
#endif
    region.inUse.fetch_sub(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(region.mutex);
    if (region.unused.size() >= kKeptBlocks)
        ::madvise(reinterpret_cast<char*>(block) + sizeof(Block), kBlockSize - sizeof(Block),
                  MADV_DONTNEED);
    region.unused.push_back(index);
}

// The last holder of a block gives it back.
void Drop(Block* block) {
    if (block && block->live.fetch_sub(1, std::memory_order_acq_rel) == 1)
        GiveBack(block);
}

struct ThreadArena {
    int depth = 0;
    Block* block = nullptr;
    char* next = nullptr;
    char* end = nullptr;
};

thread_local ThreadArena tArena;

} // namespace

LoadArena::LoadArena() {
    ++tArena.depth;
}

LoadArena::~LoadArena() {
    if (--tArena.depth > 0)
        return;
    Drop(tArena.block);
    tArena = ThreadArena();
}

void* LoadArena::Allocate(std::size_t bytes) {
    ThreadArena& arena = tArena;
    if (arena.depth == 0 || bytes > kLargestPiece)
        return nullptr;
    const std::size_t rounded = (bytes + kAlignment - 1) & ~(kAlignment - 1);
    const std::size_t need = sizeof(PieceHeader) + rounded + kRedZone;
    if (!arena.block || std::size_t(arena.end - arena.next) < need) {
        Block* block = TakeBlock();
        if (!block)
            return nullptr;
        Drop(arena.block);
        arena.block = block;
        arena.next = reinterpret_cast<char*>(block) + sizeof(Block);
        arena.end = reinterpret_cast<char*>(block) + kBlockSize;
    }
    auto* header = reinterpret_cast<PieceHeader*>(arena.next);
    char* piece = arena.next + sizeof(PieceHeader);
    arena.next += need;
#ifdef KALMENO_ARENA_ASAN
    ASAN_UNPOISON_MEMORY_REGION(header, sizeof(PieceHeader) + bytes);
#endif
    header->bytes = bytes;
    arena.block->live.fetch_add(1, std::memory_order_relaxed);
    return piece;
}

bool LoadArena::Release(void* piece) {
    const Region& region = TheRegion();
    char* const at = static_cast<char*>(piece);
    if (!region.base || at < region.base || at >= region.base + kRegionSize)
        return false;
    const auto offset = std::size_t(at - region.base);
    auto* block = reinterpret_cast<Block*>(region.base + (offset & ~(kBlockSize - 1)));
#ifdef KALMENO_ARENA_ASAN
    auto* header = reinterpret_cast<PieceHeader*>(at - sizeof(PieceHeader));
    ASAN_POISON_MEMORY_REGION(header, sizeof(PieceHeader) + header->bytes);
#endif
    Drop(block);
    return true;
}

int LoadArena::BlocksInUse() {
    return TheRegion().inUse.load(std::memory_order_relaxed);
}
