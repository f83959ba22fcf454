/*
 * Checks the arena that serves allocations while a LoadArena object is open on the current thread.
 * Pieces come from blocks, and a block is given back only when its scope has closed and its last
 * piece has been released, in whichever order and on whichever thread that happens. BlocksInUse
 * makes this visible, so each count is compared with the one taken beforehand. The last two tests
 * go through KLString, whose longer texts take their bytes from the arena.
 */
#include "core/LoadArena.h"

#include "core/KLString.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(LoadArena, HandsOutPiecesOnlyWithinAScopeAndTellsThemFromOtherPointers) {
    EXPECT_EQ(LoadArena::Allocate(32), nullptr) << "no scope is open on this thread";
    EXPECT_FALSE(LoadArena::Release(nullptr));
    char* heap = new char[32];
    // False tells the caller that the pointer is not the arena's and is still the caller's to
    // free, as the delete[] that follows does.
    EXPECT_FALSE(LoadArena::Release(heap)) << "a heap block is no piece of an arena";
    delete[] heap;
    int onTheStack = 0;
    EXPECT_FALSE(LoadArena::Release(&onTheStack));

    const int before = LoadArena::BlocksInUse();
    {
        const LoadArena arena;
        void* piece = LoadArena::Allocate(32);
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(LoadArena::Allocate(64 * 1024 + 1), nullptr) << "large pieces are the heap's";
        EXPECT_TRUE(LoadArena::Release(piece));
        EXPECT_EQ(LoadArena::BlocksInUse(), before + 1) << "the open scope still holds its block";
    }
    EXPECT_EQ(LoadArena::BlocksInUse(), before);
}

// Pieces of every size, across several blocks: each is aligned for any entry, and what is
// written into one is never overwritten by writing the others.
TEST(LoadArena, PiecesAreAlignedAndNeverOverlap) {
    const int before = LoadArena::BlocksInUse();
    std::vector<std::pair<unsigned char*, std::size_t>> pieces;
    {
        const LoadArena arena;
        for (std::size_t i = 0; i < 40000; ++i) {
            // Sizes run through 1 to 700 in mixed order (1, 38, 75 and so on), because 37 and 700
            // share no factor. They average about 350 bytes, so 40000 pieces come to 14 MB.
            const std::size_t bytes = 1 + (i * 37) % 700;
            auto* piece = static_cast<unsigned char*>(LoadArena::Allocate(bytes));
            ASSERT_NE(piece, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(piece) % 16, 0u);
            // The whole piece is filled with a value that differs from its neighbours', so an
            // overlap shows up when the bytes are read back.
            std::memset(piece, int(i % 251), bytes);
            pieces.emplace_back(piece, bytes);
        }
        EXPECT_GT(LoadArena::BlocksInUse(), before + 1) << "14 MB take several blocks";
    }
    // The scope has closed by now, yet the pieces must still be readable, since they are not
    // released until the loop after this one.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto [piece, bytes] = pieces[i];
        for (std::size_t k = 0; k < bytes; ++k)
            ASSERT_EQ(piece[k], i % 251) << "piece " << i << " was overwritten at byte " << k;
    }
    for (const auto& [piece, bytes] : pieces)
        EXPECT_TRUE(LoadArena::Release(piece));
    EXPECT_EQ(LoadArena::BlocksInUse(), before) << "every block came back with its last piece";
}

// A store loaded on a thread of its own is freed by another one, after the loading thread
// has ended: the blocks come back all the same, round after round.
TEST(LoadArena, PiecesMadeOnOneThreadComeBackFromAnother) {
    const int before = LoadArena::BlocksInUse();
    for (int round = 0; round < 50; ++round) {
        std::vector<KLString> texts;
        std::thread loader([&texts] {
            const LoadArena arena;
            for (int i = 0; i < 20000; ++i)
                texts.emplace_back(
                    ("Przedsiębiorstwo Handlowo-Usługowe nr " + std::to_string(i)).c_str());
        });
        loader.join();
        // The thread and its scope are gone, but the texts still hold their blocks.
        ASSERT_GT(LoadArena::BlocksInUse(), before);
        ASSERT_EQ(std::string(texts[12345].data), "Przedsiębiorstwo Handlowo-Usługowe nr 12345");
        // The strings are destroyed here on the main thread, and the count must drop back at once,
        // or the rounds would pile up blocks.
        texts.clear();
        ASSERT_EQ(LoadArena::BlocksInUse(), before) << "round " << round;
    }
}

TEST(LoadArena, ATextMadeInAScopeOutlivesItAndIsFreedAsAnyOther) {
    KLString kept;
    {
        const LoadArena arena;
        kept = KLString("Hurtownia Papieru i Artykułów Biurowych");
        KLString copy(kept);
        copy.Add(" Sp. z o.o.");
        EXPECT_EQ(std::string(copy.data), "Hurtownia Papieru i Artykułów Biurowych Sp. z o.o.");
    }
    EXPECT_EQ(std::string(kept.data), "Hurtownia Papieru i Artykułów Biurowych");
    // No scope is open now, so the new text must replace bytes that came from the arena without
    // its help. The count of 100 is beyond the text's end, and the NUL stops the copy.
    kept.Assign("Inna nazwa, dłuższa niż dwadzieścia bajtów", 100);
    EXPECT_EQ(std::string(kept.data), "Inna nazwa, dłuższa niż dwadzieścia bajtów");
}

} // namespace
