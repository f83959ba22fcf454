#include "data/DataBase.h"

#include "core/LoadArena.h"

#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include "tests/data/NotatkaEntry.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> Names(const DataBase& store) {
    std::vector<std::string> names;
    for (int i = 0; i < store.count; ++i)
        names.push_back(static_cast<NotatkaEntry*>(store.entries[i])->name.data);
    return names;
}

// A store with entries named by the given letters.
void Fill(DataBase& store, const char* letters) {
    for (const char* p = letters; *p; ++p) {
        const char name[2] = {*p, '\0'};
        store.Add(new NotatkaEntry(name));
    }
}

TEST(DataBase, NewStoreIsEmptyWithRoomFor1024) {
    DataBase store;
    EXPECT_EQ(store.count, 0);
    EXPECT_EQ(store.capacity, 1024);
    EXPECT_NE(store.entries, nullptr);
    EXPECT_EQ(store.title.length, 0);
    EXPECT_EQ(store.link, nullptr);
    EXPECT_EQ(store.prototype, nullptr);
}

// The array doubles when full (1024, 2048, 4096, ...): a fixed step of 1024 slots copied a
// store of a million entries a thousand times while it loaded.
TEST(DataBase, GrowsGeometricallyKeepingEveryEntry) {
    DataBase store;
    for (int i = 0; i < 1024; ++i)
        store.Add(new NotatkaEntry(std::to_string(i).c_str()));
    EXPECT_EQ(store.capacity, 1024);
    store.Add(new NotatkaEntry("1024"));
    EXPECT_EQ(store.capacity, 2048);
    for (int i = 1025; i < 2049; ++i)
        store.Add(new NotatkaEntry(std::to_string(i).c_str()));
    EXPECT_EQ(store.capacity, 4096);
    ASSERT_EQ(store.count, 2049);
    const std::vector<std::string> names = Names(store);
    for (int i = 0; i < 2049; ++i)
        ASSERT_EQ(names[size_t(i)], std::to_string(i));

    int growths = 0;
    int lastCapacity = store.capacity;
    while (store.count < 300000) {
        store.Add(new NotatkaEntry(""));
        if (store.capacity != lastCapacity) {
            EXPECT_EQ(store.capacity, 2 * lastCapacity);
            lastCapacity = store.capacity;
            ++growths;
        }
    }
    EXPECT_EQ(growths, 7) << "from 4096 to 524288 slots";
    EXPECT_EQ(Names(store)[2048], "2048");
}

TEST(DataBase, DestroysItsEntriesAndPrototype) {
    const int before = NotatkaEntry::alive;
    {
        DataBase store;
        store.prototype = new NotatkaEntry;
        Fill(store, "ABC");
        store.CreateNewObject();
        EXPECT_EQ(NotatkaEntry::alive, before + 5);
    }
    EXPECT_EQ(NotatkaEntry::alive, before);
}

TEST(DataBase, RemoveMovesLastEntryIntoSlot) {
    const struct {
        const char* letters;
        int removed;
        std::vector<std::string> left;
    } cases[] = {
        {"ABCD", 1, {"A", "D", "C"}},
        {"ABCD", 0, {"D", "B", "C"}},
        {"ABCD", 3, {"A", "B", "C"}},
        {"A", 0, {}},
    };
    for (const auto& c : cases) {
        DataBase removed;
        DataBase store;
        store.link = &removed;
        Fill(store, c.letters);
        DatabaseEntry* entry = store.entries[c.removed];
        store.Remove(entry);
        EXPECT_EQ(Names(store), c.left) << c.letters << " without " << c.removed;
        EXPECT_EQ(store.GetIndex(entry), -1);
        // The removed entry lives on, unchanged, in the linked store.
        ASSERT_EQ(removed.count, 1);
        EXPECT_EQ(removed.entries[0], entry);
        EXPECT_EQ(removed.GetIndex(entry), 0);
        EXPECT_EQ(std::string(static_cast<NotatkaEntry*>(entry)->name.data),
                  std::string(1, c.letters[c.removed]));
    }
}

TEST(DataBase, RemoveWithoutLinkDestroysEntry) {
    DataBase store;
    Fill(store, "AB");
    const int before = NotatkaEntry::alive;
    store.Remove(store.entries[0]);
    EXPECT_EQ(NotatkaEntry::alive, before - 1);
    EXPECT_EQ(Names(store), std::vector<std::string>{"B"});
}

TEST(DataBase, RemoveOfEntryNotInStoreChangesNothing) {
    DataBase removed;
    DataBase store;
    DataBase other;
    store.link = &removed;
    Fill(store, "AB");
    Fill(other, "C");
    NotatkaEntry loose("D");
    const int before = NotatkaEntry::alive;

    store.Remove(other.entries[0]);
    store.Remove(&loose);
    store.Remove(nullptr);
    EXPECT_EQ(Names(store), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Names(other), std::vector<std::string>{"C"});
    EXPECT_EQ(removed.count, 0);
    EXPECT_EQ(NotatkaEntry::alive, before);
    EXPECT_EQ(store.GetIndex(&loose), -1);
    EXPECT_EQ(store.GetIndex(store.entries[1]), 1);
}

// The slot a walk from slot 0 finds, or -1: what GetIndex must give, however it finds it.
int Walk(const DataBase& store, const DatabaseEntry* entry) {
    for (int i = 0; i < store.count; ++i)
        if (store.entries[i] == entry)
            return i;
    return -1;
}

// Slots change by adding, by removing (the last entry moves), by moving into the linked
// store and by hand; entries are copied with whatever slot they knew. After every step each
// entry ever made is found exactly where a walk finds it, in every store.
TEST(DataBase, GetIndexAgreesWithAWalkFromSlotZero) {
    DataBase removed;
    DataBase first;
    DataBase second;
    first.link = &removed;
    second.link = &removed;
    DataBase* const stores[] = {&first, &second, &removed};
    std::vector<DatabaseEntry*> made;
    std::vector<std::unique_ptr<NotatkaEntry>> loose;
    unsigned state = 12345;
    auto next = [&state](unsigned range) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % range;
    };
    for (int step = 0; step < 600; ++step) {
        DataBase& store = next(2) ? first : second;
        switch (next(5)) {
        case 0:
        case 1: {
            auto* entry = new NotatkaEntry(std::to_string(step).c_str());
            store.Add(entry);
            made.push_back(entry);
            break;
        }
        case 2:
            if (store.count > 0)
                store.Remove(store.entries[next(unsigned(store.count))]);
            break;
        case 3:
            // A copy of an entry remembers that entry's slot, but is in no store.
            if (store.count > 0) {
                loose.push_back(std::make_unique<NotatkaEntry>(
                    *static_cast<NotatkaEntry*>(store.entries[next(unsigned(store.count))])));
                made.push_back(loose.back().get());
            }
            break;
        case 4:
            // Two entries swapped by hand, as a caller may order the array itself.
            if (store.count > 1) {
                const unsigned a = next(unsigned(store.count));
                const unsigned b = next(unsigned(store.count));
                std::swap(store.entries[a], store.entries[b]);
            }
            break;
        }
        for (DatabaseEntry* entry : made)
            for (DataBase* each : stores)
                ASSERT_EQ(each->GetIndex(entry), Walk(*each, entry)) << "after step " << step;
    }
    EXPECT_GT(removed.count, 0);
    EXPECT_GT(first.count + second.count, 0);
}

TEST(DataBase, RemovedEntriesGrowLinkedStore) {
    DataBase removed;
    DataBase store;
    store.link = &removed;
    for (int i = 0; i < 1025; ++i)
        store.Add(new NotatkaEntry(std::to_string(i).c_str()));
    while (store.count > 0)
        store.Remove(store.entries[0]);
    EXPECT_EQ(removed.count, 1025);
    EXPECT_EQ(removed.capacity, 2048);
    EXPECT_EQ(store.capacity, 2048) << "a store never shrinks";
}

TEST(DataBase, PrototypeMakesNewEntriesAndGivesAddMessage) {
    DataBase bare;
    EXPECT_EQ(bare.CreateNewObject(), nullptr);
    EXPECT_EQ(bare.GetAddMessage(), 0u);
    EXPECT_EQ(bare.count, 0);

    DataBase store;
    store.prototype = new NotatkaEntry("wzór");
    Fill(store, "A");
    DatabaseEntry* entry = store.CreateNewObject();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(store.count, 2);
    EXPECT_EQ(store.GetIndex(entry), 1);
    EXPECT_EQ(static_cast<NotatkaEntry*>(entry)->name.length, 0)
        << "constructed state, not the prototype's values and not MakeDefault";
    EXPECT_EQ(store.GetAddMessage(), 24u);
}

TEST(DataBase, EmptyStoreFileIsSixteenBytes) {
    TempDir dir;
    const std::string path = dir.File("towary.dat");
    DataBase store;
    ASSERT_TRUE(store.SaveToFile(path.c_str(), Tag("DB_T"), 1));
    EXPECT_EQ(ReadBytes(path), std::string("DB_T") + Word(1) + Word(4) + Word(0));

    DataBase loaded;
    loaded.prototype = new NotatkaEntry;
    Fill(loaded, "XY");
    loaded.LoadFromFile(path.c_str(), Tag("DB_T"));
    EXPECT_EQ(Names(loaded), (std::vector<std::string>{"X", "Y"}));
}

TEST(DataBase, SavedEntriesComeBackInOrderAfterExisting) {
    TempDir dir;
    const std::string path = dir.File("kontrahenci.dat");
    DataBase store;
    Fill(store, "AB");
    static_cast<NotatkaEntry*>(store.entries[1])->note = KLString("ul. Łąkowa 3");
    store.SaveToFile(path.c_str(), Tag("DB_K"), 1);
    EXPECT_EQ(
        ReadBytes(path),
        DataFile("DB_K", 1, Word(2) + NotatkaRecord("A", "") + NotatkaRecord("B", "ul. Łąkowa 3")));

    DataBase loaded;
    loaded.prototype = new NotatkaEntry;
    Fill(loaded, "Z");
    loaded.LoadFromFile(path.c_str(), Tag("DB_K"));
    EXPECT_EQ(Names(loaded), (std::vector<std::string>{"Z", "A", "B"}));
    EXPECT_STREQ(static_cast<NotatkaEntry*>(loaded.entries[2])->note.data, "ul. Łąkowa 3");
}

TEST(DataBase, FilesThatLoadNothing) {
    TempDir dir;
    const std::string path = dir.File("s.dat");
    const std::string records = NotatkaRecord("A", "") + NotatkaRecord("B", "");
    const struct {
        const char* what;
        std::string bytes;
        bool withPrototype;
    } cases[] = {
        {"magic of another store", DataFile("DB_K", 1, Word(2) + records), true},
        {"count 0", DataFile("DB_T", 1, Word(0) + records), true},
        {"negative count", DataFile("DB_T", 1, Word(0xFFFFFFFFu) + records), true},
        {"no file", "", true},
        {"store without prototype", DataFile("DB_T", 1, Word(2) + records), false},
    };
    for (const auto& c : cases) {
        std::remove(path.c_str());
        if (!c.bytes.empty())
            WriteBytes(path, c.bytes);
        DataBase store;
        if (c.withPrototype)
            store.prototype = new NotatkaEntry;
        store.LoadFromFile(path.c_str(), Tag("DB_T"));
        EXPECT_EQ(store.count, 0) << c.what;
    }
}

TEST(DataBase, RecordsAfterCountAreIgnored) {
    TempDir dir;
    const std::string path = dir.File("s.dat");
    WriteBytes(path,
               DataFile("DB_T", 1, Word(1) + NotatkaRecord("A", "") + NotatkaRecord("B", "")));
    DataBase store;
    store.prototype = new NotatkaEntry;
    store.LoadFromFile(path.c_str(), Tag("DB_T"));
    EXPECT_EQ(Names(store), std::vector<std::string>{"A"});
}

// A count larger than the records, and a body cut anywhere: loading stops at the end of the
// body, and a record the body holds nothing for adds no entry. A record cut inside keeps what
// it read.
TEST(DataBase, CountLargerThanRecordsStopsAtEndOfBody) {
    TempDir dir;
    const std::string path = dir.File("s.dat");
    const std::string first = NotatkaRecord("Papier", "ryza");
    const std::string second = NotatkaRecord("Toner", "");
    const std::string body = Word(1000000) + first + second;

    for (size_t cut = 0; cut <= body.size(); ++cut) {
        WriteBytes(path, DataFile("DB_T", 1, body.substr(0, cut)));
        DataBase store;
        store.prototype = new NotatkaEntry;
        store.LoadFromFile(path.c_str(), Tag("DB_T"));
        const int begun = cut <= 4 ? 0 : (cut <= 4 + first.size() ? 1 : 2);
        ASSERT_EQ(store.count, begun) << "body cut at " << cut;
    }
    WriteBytes(path, DataFile("DB_T", 1, body));
    DataBase store;
    store.prototype = new NotatkaEntry;
    store.LoadFromFile(path.c_str(), Tag("DB_T"));
    ASSERT_EQ(Names(store), (std::vector<std::string>{"Papier", "Toner"}));
    EXPECT_STREQ(static_cast<NotatkaEntry*>(store.entries[0])->note.data, "ryza");
}

// What the load found decides whether the program keeps a copy of the file before it is
// rewritten: a file of the store's kind that does not hold exactly its count of records is
// damaged, and the entries read from it are kept all the same. The bytes in memory give the
// same answer and the same entries.
TEST(DataBase, LoadTellsAWholeFileFromADamagedOne) {
    TempDir dir;
    const std::string path = dir.File("s.dat");
    const std::string a = NotatkaRecord("A", "");
    const std::string b = NotatkaRecord("B", "uwagi");
    const std::string whole = DataFile("DB_T", 1, Word(2) + a + b);
    const struct {
        const char* what;
        std::string bytes; // empty: no file
        FileState state;
        std::vector<std::string> names;
    } cases[] = {
        {"whole file", whole, FileState::Loaded, {"A", "B"}},
        {"empty store", DataFile("DB_T", 1, Word(0)), FileState::Loaded, {}},
        {"no file", "", FileState::Missing, {}},
        {"another store's file", DataFile("DB_K", 1, Word(2) + a + b), FileState::Foreign, {}},
        {"count larger than the records",
         DataFile("DB_T", 1, Word(3) + a + b),
         FileState::Damaged,
         {"A", "B"}},
        {"records after the count",
         DataFile("DB_T", 1, Word(1) + a + b),
         FileState::Damaged,
         {"A"}},
        {"count 0 before records", DataFile("DB_T", 1, Word(0) + a), FileState::Damaged, {}},
        {"body cut inside a record",
         DataFile("DB_T", 1, Word(2) + a + b.substr(0, 6)),
         FileState::Damaged,
         {"A", ""}},
        {"file cut short of its body", whole.substr(0, whole.size() - 3), FileState::Damaged, {}},
        {"header only", whole.substr(0, 12), FileState::Damaged, {}},
    };
    for (const auto& c : cases) {
        std::remove(path.c_str());
        if (!c.bytes.empty())
            WriteBytes(path, c.bytes);
        DataBase store;
        store.prototype = new NotatkaEntry;
        EXPECT_EQ(store.LoadFromFile(path.c_str(), Tag("DB_T")), c.state) << c.what;
        EXPECT_EQ(Names(store), c.names) << c.what;

        DataBase memory;
        memory.prototype = new NotatkaEntry;
        if (c.state != FileState::Missing) {
            EXPECT_EQ(memory.LoadFromMemory(c.bytes.data(), c.bytes.size(), Tag("DB_T")), c.state)
                << c.what;
            EXPECT_EQ(Names(memory), c.names) << c.what;
        }
    }
}

// Records of a store file one after the other: "N<i>" named, every third with a note, so the
// records differ in length and the parts of a load start at varied places.
std::string Records(int from, int to) {
    std::string records;
    for (int i = from; i < to; ++i)
        records += NotatkaRecord(("N" + std::to_string(i)).c_str(), i % 3 ? "" : "uwagi");
    return records;
}

// A large store is made in parts side by side; whatever the file, that gives exactly what the
// load record by record gives: the state, the entries and their order after those already in
// the store, each entry found in its slot. Whole files, damaged ones cut at every byte of the
// last records, and counts that do not match are read with parts of 1, 2, 3 and 7 records.
TEST(DataBase, LoadInPartsGivesWhatOneByOneGives) {
    struct PartSize {
        explicit PartSize(int records) : before(DataBase::loadPartRecords) {
            DataBase::loadPartRecords = records;
        }
        ~PartSize() { DataBase::loadPartRecords = before; }
        const int before;
    };
    const std::string body = Records(0, 20);
    std::vector<std::pair<std::string, std::string>> files = {
        {"whole", DataFile("DB_T", 1, Word(20) + body)},
        {"count larger than the records", DataFile("DB_T", 1, Word(25) + body)},
        {"count far beyond the body", DataFile("DB_T", 1, Word(0x7FFFFFFF) + body)},
        {"records after the count", DataFile("DB_T", 1, Word(12) + body)},
        {"bytes after the records", DataFile("DB_T", 1, Word(20) + body + "xyz")},
    };
    const std::string cutFrom = Word(20) + body;
    for (size_t cut = cutFrom.size() - NotatkaRecord("N19", "").size() * 2; cut < cutFrom.size();
         ++cut)
        files.push_back({"cut after " + std::to_string(cut) + " bytes",
                         DataFile("DB_T", 1, cutFrom.substr(0, cut))});

    for (const auto& [what, bytes] : files) {
        DataBase oneByOne;
        oneByOne.prototype = new NotatkaEntry;
        Fill(oneByOne, "XY");
        FileState expected;
        {
            PartSize serial(1 << 30);
            expected = oneByOne.LoadFromMemory(bytes.data(), bytes.size(), Tag("DB_T"));
        }
        for (const int part : {1, 2, 3, 7}) {
            PartSize parts(part);
            DataBase store;
            store.prototype = new NotatkaEntry;
            Fill(store, "XY");
            EXPECT_EQ(store.LoadFromMemory(bytes.data(), bytes.size(), Tag("DB_T")), expected)
                << what << ", parts of " << part;
            EXPECT_EQ(Names(store), Names(oneByOne)) << what << ", parts of " << part;
            for (int i = 0; i < store.count; ++i) {
                ASSERT_NE(store.entries[i], nullptr) << what << ", slot " << i;
                EXPECT_EQ(static_cast<NotatkaEntry*>(store.entries[i])->note,
                          static_cast<NotatkaEntry*>(oneByOne.entries[i])->note)
                    << what << ", slot " << i;
                EXPECT_EQ(store.GetIndex(store.entries[i]), i) << what;
                EXPECT_EQ(store.entries[i]->storeSlot, i) << what;
            }
        }
    }
}

// The entries of a load and their texts take the load's arena (most of the start-up was page
// faults of heap memory); edited, moved to the removed-entries store or deleted, from any
// thread, they give all of it back once both stores are gone.
TEST(DataBase, ALoadedStoreGivesItsMemoryBackWhenItsEntriesGo) {
    std::string body;
    for (int i = 0; i < 20000; ++i)
        body += NotatkaRecord(("Notatka numer " + std::to_string(i) + " o długiej nazwie").c_str(),
                              i % 2 ? "uwagi dłuższe niż dwadzieścia bajtów" : "");
    const std::string file = DataFile("DB_T", 1, Word(20000) + body);
    const int before = LoadArena::BlocksInUse();
    for (const int part : {1 << 30, 6000}) {
        const int usual = DataBase::loadPartRecords;
        DataBase::loadPartRecords = part;
        {
            DataBase removed;
            DataBase store;
            store.prototype = new NotatkaEntry;
            store.link = &removed;
            ASSERT_EQ(store.LoadFromMemory(file.data(), file.size(), Tag("DB_T")),
                      FileState::Loaded);
            DataBase::loadPartRecords = usual;
            EXPECT_GT(LoadArena::BlocksInUse(), before) << "parts of " << part;
            auto* edited = static_cast<NotatkaEntry*>(store.entries[7]);
            edited->name = KLString("Nowa nazwa, także dłuższa niż dwadzieścia bajtów");
            edited->note = KLString("krótka");
            for (int i = 0; i < 1000; ++i)
                store.Remove(store.entries[store.count - 1]);
            std::thread([&store] {
                for (int i = 0; i < 500; ++i)
                    store.Remove(store.entries[0]);
            }).join();
            EXPECT_EQ(removed.count, 1500);
            ASSERT_EQ(store.entries[7], edited);
            EXPECT_EQ(std::string(edited->name.data),
                      "Nowa nazwa, także dłuższa niż dwadzieścia bajtów");
        }
        EXPECT_EQ(LoadArena::BlocksInUse(), before) << "parts of " << part;
    }
}

TEST(DataBase, SaveToGivesTheBodyOfTheFile) {
    TempDir dir;
    DataBase store;
    Fill(store, "PQ");
    const std::string path = dir.File("s.dat");
    ASSERT_TRUE(store.SaveToFile(path.c_str(), Tag("DB_P"), 1));
    DataSaver saver;
    store.SaveTo(saver);
    std::string bytes;
    ASSERT_TRUE(saver.SaveToMemory(Tag("DB_P"), 1, bytes));
    EXPECT_EQ(bytes, ReadBytes(path));
    EXPECT_EQ(bytes,
              DataFile("DB_P", 1, Word(2) + NotatkaRecord("P", "") + NotatkaRecord("Q", "")));
}

TEST(DataBase, SaveReportsFailedWrite) {
    TempDir dir;
    WriteBytes(dir.File("plik"), "x");
    DataBase store;
    Fill(store, "A");
    EXPECT_FALSE(store.SaveToFile(dir.File("plik/towary.dat").c_str(), Tag("DB_T"), 1));
    EXPECT_EQ(ReadBytes(dir.File("plik")), "x");
}

} // namespace
