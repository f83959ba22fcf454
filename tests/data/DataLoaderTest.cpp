#include "data/DataLoader.h"
#include "data/DataSaver.h"

#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Reads a body the way the record readers do, alternating words and texts, and checks after
// every read that the position never passes the end.
void ReadEverything(DataLoader& loader) {
    int reads = 0;
    while (loader.position < loader.length) {
        const unsigned tag = loader.GetDword();
        ASSERT_LE(loader.position, loader.length);
        if (tag & 1u)
            loader.GetString();
        else
            loader.GetDword();
        ASSERT_LE(loader.position, loader.length);
        ASSERT_LT(++reads, 1 << 20) << "the read loop must end";
    }
}

TEST(DataLoader, ReadsWordsAndTextsSavedBySaver) {
    TempDir dir;
    const std::string path = dir.File("f.fvt");
    DataSaver saver;
    saver.AddDword(Tag("fNum"));
    saver.AddDword(0xFFFFFFFEu);
    saver.AddString(Tag("sNaz"), KLString("Zakład Usług \"Łódź\""));
    saver.AddString(Tag("sAdr"), KLString());
    ASSERT_TRUE(saver.SaveToFile(Tag("FVAT"), 2, path.c_str()));

    DataLoader loader;
    ASSERT_TRUE(loader.Load(Tag("FVAT"), path.c_str()));
    EXPECT_EQ(loader.magic, Tag("FVAT"));
    EXPECT_EQ(loader.version, 2u);
    EXPECT_EQ(loader.length, saver.length);
    EXPECT_EQ(loader.position, 0);
    EXPECT_EQ(loader.GetDword(), Tag("fNum"));
    EXPECT_EQ(loader.GetDword(), 0xFFFFFFFEu);
    EXPECT_EQ(loader.GetDword(), Tag("sNaz"));
    EXPECT_STREQ(loader.GetString().data, "Zakład Usług \"Łódź\"");
    EXPECT_EQ(loader.GetDword(), Tag("sAdr"));
    const KLString empty = loader.GetString();
    EXPECT_EQ(empty.length, 0);
    EXPECT_EQ(loader.position, loader.length);
    EXPECT_FALSE(loader.pastEnd);
}

TEST(DataLoader, VersionIsLeftToCaller) {
    TempDir dir;
    WriteBytes(dir.File("v.dat"), DataFile("conf", 7, Word(3)));
    DataLoader loader;
    ASSERT_TRUE(loader.Load(Tag("conf"), dir.File("v.dat").c_str()));
    EXPECT_EQ(loader.version, 7u);
    EXPECT_EQ(loader.GetDword(), 3u);
}

TEST(DataLoader, TextEndsAtNulButPositionMovesPastAllBytes) {
    TempDir dir;
    WriteBytes(dir.File("n.dat"),
               DataFile("DB_T", 1, Item("tNaz", std::string("ab\0cd", 5)) + Word(42)));
    DataLoader loader;
    ASSERT_TRUE(loader.Load(Tag("DB_T"), dir.File("n.dat").c_str()));
    EXPECT_EQ(loader.GetDword(), Tag("tNaz"));
    const KLString text = loader.GetString();
    EXPECT_STREQ(text.data, "ab");
    EXPECT_EQ(text.length, 2);
    EXPECT_EQ(loader.position, 13);
    EXPECT_EQ(loader.GetDword(), 42u);
}

// Files that are refused whole: missing, foreign, not a file, cut inside the header, or
// announcing a body longer than the file holds (nothing is allocated for those). A file that
// carries the wanted magic is damaged rather than foreign: the program keeps a copy of it.
// The same bytes held in memory are refused the same way.
TEST(DataLoader, RefusedFilesLeaveLoaderEmpty) {
    TempDir dir;
    const std::string body = Word(1) + Item("tNaz", "Papier") + "tEND";
    const struct {
        const char* what;
        std::string bytes;
        FileState state;
    } cases[] = {
        {"other store", DataFile("DB_K", 1, body), FileState::Foreign},
        {"empty file", "", FileState::Foreign},
        {"part of a magic", "DB_", FileState::Foreign},
        {"magic only", "DB_T", FileState::Damaged},
        {"cut in header", DataFile("DB_T", 1, body).substr(0, 11), FileState::Damaged},
        {"body one byte short", DataFile("DB_T", 1, body).substr(0, 12 + body.size() - 1),
         FileState::Damaged},
        {"length word huge", "DB_T" + Word(1) + Word(0xFFFFFFFFu) + body, FileState::Damaged},
        {"length word past int", "DB_T" + Word(1) + Word(0x80000000u) + body, FileState::Damaged},
    };
    for (const auto& c : cases) {
        WriteBytes(dir.File("s.dat"), c.bytes);
        DataLoader loader;
        EXPECT_FALSE(loader.Load(Tag("DB_T"), dir.File("s.dat").c_str())) << c.what;
        EXPECT_EQ(loader.state, c.state) << c.what;
        EXPECT_EQ(loader.buffer, nullptr) << c.what;
        EXPECT_EQ(loader.length, 0) << c.what;
        EXPECT_EQ(loader.GetDword(), 0u) << c.what;
        EXPECT_EQ(loader.GetString().length, 0) << c.what;
        EXPECT_EQ(loader.position, 0) << c.what;

        DataLoader memory;
        EXPECT_FALSE(memory.LoadFromMemory(Tag("DB_T"), c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ(memory.state, c.state) << c.what;
        EXPECT_EQ(memory.buffer, nullptr) << c.what;
        EXPECT_EQ(memory.length, 0) << c.what;
    }
    DataLoader nothing;
    EXPECT_FALSE(nothing.LoadFromMemory(Tag("DB_T"), nullptr, 0));
    EXPECT_EQ(nothing.state, FileState::Foreign);
    DataLoader missing;
    EXPECT_FALSE(missing.Load(Tag("DB_T"), dir.File("brak.dat").c_str()));
    EXPECT_EQ(missing.state, FileState::Missing);
    EXPECT_EQ(missing.buffer, nullptr);
    EXPECT_EQ(missing.length, 0);
    EXPECT_EQ(missing.position, 0);
    DataLoader directory;
    EXPECT_FALSE(directory.Load(Tag("DB_T"), dir.path.c_str()));
}

// Bytes after the body are not part of it.
TEST(DataLoader, BytesAfterBodyAreIgnored) {
    TempDir dir;
    WriteBytes(dir.File("t.dat"), DataFile("DB_T", 1, Word(5)) + "garbage");
    DataLoader loader;
    ASSERT_TRUE(loader.Load(Tag("DB_T"), dir.File("t.dat").c_str()));
    EXPECT_EQ(loader.length, 4);
    EXPECT_EQ(loader.GetDword(), 5u);
    EXPECT_EQ(loader.position, loader.length);
}

// Reading past the end yields 0 or an empty text and moves the position to the end, so
// every read loop stops; no byte outside the body is touched.
TEST(DataLoader, ReadsPastEndYieldNothingAndStopAtEnd) {
    TempDir dir;
    const struct {
        const char* what;
        std::string body;
        bool readString; // after the tag word
        int positionBeforeLast;
    } cases[] = {
        {"word cut short", "tNaz" + std::string("\x00\x01", 2), false, 4},
        {"length word cut short", "tNaz" + std::string("\x00\x00", 2), true, 4},
        {"text longer than the rest", "tNaz" + Word(7) + "abc", true, 4},
        {"length word at its maximum", "tNaz" + Word(0xFFFFFFFFu) + "abc", true, 4},
        {"length word just past int", "tNaz" + Word(0x7FFFFFFFu) + "abc", true, 4},
        {"nothing after the tag", "tNaz", true, 4},
    };
    for (const auto& c : cases) {
        WriteBytes(dir.File("p.dat"), DataFile("DB_T", 1, c.body));
        DataLoader loader;
        ASSERT_TRUE(loader.Load(Tag("DB_T"), dir.File("p.dat").c_str())) << c.what;
        EXPECT_EQ(loader.GetDword(), Tag("tNaz")) << c.what;
        EXPECT_FALSE(loader.pastEnd) << c.what;
        ASSERT_EQ(loader.position, c.positionBeforeLast) << c.what;
        if (c.readString) {
            const KLString text = loader.GetString();
            EXPECT_EQ(text.length, 0) << c.what;
            EXPECT_STREQ(text.data, "") << c.what;
        } else {
            EXPECT_EQ(loader.GetDword(), 0u) << c.what;
        }
        EXPECT_EQ(loader.position, loader.length) << c.what;
        EXPECT_TRUE(loader.pastEnd) << c.what;
        EXPECT_EQ(loader.GetDword(), 0u) << c.what;
        EXPECT_EQ(loader.position, loader.length) << c.what;
    }
}

// Every prefix of a valid file and every single damaged byte: the load either refuses the
// file or hands out only what the body holds (the sanitizer build catches any stray read).
TEST(DataLoader, TruncatedAndDamagedFilesNeverReadOutsideBody) {
    TempDir dir;
    const std::string body = Word(2) + Item("tNaz", "Zeszyt A4") + Item("tJed", "szt.") + "tEND" +
                             Item("tNaz", "Długopis") + "tEND";
    const std::string valid = DataFile("DB_T", 1, body);
    const std::string path = dir.File("t.dat");

    for (size_t cut = 0; cut <= valid.size(); ++cut) {
        WriteBytes(path, valid.substr(0, cut));
        DataLoader loader;
        EXPECT_EQ(loader.Load(Tag("DB_T"), path.c_str()), cut == valid.size()) << cut;
        ReadEverything(loader);
    }
    // A body cut short with a header that agrees with it: the reads run into the end.
    for (size_t cut = 0; cut <= body.size(); ++cut) {
        WriteBytes(path, DataFile("DB_T", 1, body.substr(0, cut)));
        DataLoader loader;
        ASSERT_TRUE(loader.Load(Tag("DB_T"), path.c_str())) << cut;
        ReadEverything(loader);
    }
    for (size_t at = 0; at < valid.size(); ++at) {
        for (const char damage : {'\x00', '\x7F', '\xFF'}) {
            std::string bytes = valid;
            bytes[at] = damage;
            WriteBytes(path, bytes);
            DataLoader loader;
            loader.Load(Tag("DB_T"), path.c_str());
            ReadEverything(loader);
        }
    }
}

TEST(DataIO, InvertDwordSwapsByteOrderBothWays) {
    DataIO io;
    unsigned value = 0x44425F54;
    io.InvertDWORD(value);
    EXPECT_EQ(value, 0x545F4244u);
    io.InvertDWORD(value);
    EXPECT_EQ(value, 0x44425F54u);
    EXPECT_EQ(Tag("DB_T"), 0x44425F54u);
}

} // namespace

namespace {

// A file and the same bytes in memory give the same items; the loader keeps its own copy of
// the bytes it was handed.
TEST(DataLoader, MemoryAndFileGiveTheSameItems) {
    TempDir dir;
    DataSaver saver;
    saver.AddDword(Tag("fNum"));
    saver.AddDword(17);
    saver.AddString(Tag("sNaz"), KLString("Hurtownia „Żółw” sp. z o.o."));
    saver.AddString(Tag("sMia"), KLString("Łódź"));
    const std::string path = dir.File("config.dat");
    ASSERT_TRUE(saver.SaveToFile(Tag("conf"), 1, path.c_str()));
    std::string bytes;
    ASSERT_TRUE(saver.SaveToMemory(Tag("conf"), 1, bytes));
    EXPECT_EQ(bytes, ReadBytes(path)) << "SaveToMemory gives the file's bytes";

    DataLoader file;
    ASSERT_TRUE(file.Load(Tag("conf"), path.c_str()));
    DataLoader memory;
    ASSERT_TRUE(memory.LoadFromMemory(Tag("conf"), bytes.data(), bytes.size()));
    bytes.assign(bytes.size(), '\xFF');
    EXPECT_EQ(memory.state, FileState::Loaded);
    EXPECT_EQ(memory.version, file.version);
    ASSERT_EQ(memory.length, file.length);
    while (file.position < file.length) {
        const unsigned tag = file.GetDword();
        ASSERT_EQ(memory.GetDword(), tag);
        if (tag == Tag("fNum"))
            EXPECT_EQ(memory.GetDword(), file.GetDword());
        else
            EXPECT_STREQ(memory.GetString().data, file.GetString().data);
    }
    EXPECT_EQ(memory.position, memory.length);
}

} // namespace
