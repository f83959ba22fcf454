#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/DataIO.h"
#include "data/DataSaver.h"
#include "invoice/Faktura.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SampleInvoice.h"
#include "tests/support/TempDir.h"

namespace {

std::string Fixture(const char* name) {
    const char* root = std::getenv("KALMENO_TEST_DATA");
    return std::string(root ? root : "tests/fixtures") + "/invoice/" + name;
}

std::string Figures(const Waluta& w) {
    return w.ToString(false).data;
}

// Slots 0 to lineCount - 1 filled, all others empty, at most 1000 lines.
::testing::AssertionResult Compact(const Faktura& f) {
    if (f.lineCount < 0 || f.lineCount > Faktura::MaxLines)
        return ::testing::AssertionFailure() << "lineCount " << f.lineCount;
    for (int i = 0; i < Faktura::MaxLines; ++i)
        if ((f.lines[i] != nullptr) != (i < f.lineCount))
            return ::testing::AssertionFailure() << "slot " << i << ", lineCount " << f.lineCount;
    return ::testing::AssertionSuccess();
}

void ExpectSameInvoice(Faktura& a, Faktura& b) {
    EXPECT_STREQ(a.number.data, b.number.data);
    EXPECT_STREQ(a.placeOfIssue.data, b.placeOfIssue.data);
    EXPECT_STREQ(a.issueDate.data, b.issueDate.data);
    EXPECT_STREQ(a.saleDate.data, b.saleDate.data);
    EXPECT_STREQ(a.paymentMethod.data, b.paymentMethod.data);
    for (Osoba* p : {&a.seller, &a.buyer}) {
        const Osoba& q = p == &a.seller ? b.seller : b.buyer;
        EXPECT_STREQ(p->name.data, q.name.data);
        EXPECT_STREQ(p->address.data, q.address.data);
        EXPECT_STREQ(p->postalCode.data, q.postalCode.data);
        EXPECT_STREQ(p->town.data, q.town.data);
        EXPECT_STREQ(p->idNumber.data, q.idNumber.data);
        EXPECT_STREQ(p->bank.data, q.bank.data);
        EXPECT_STREQ(p->accountNumber.data, q.accountNumber.data);
    }
    ASSERT_EQ(a.lineCount, b.lineCount);
    for (int i = 0; i < a.lineCount; ++i) {
        EXPECT_STREQ(a.lines[i]->name.data, b.lines[i]->name.data);
        EXPECT_EQ(a.lines[i]->price.value, b.lines[i]->price.value);
        EXPECT_STREQ(a.lines[i]->unit.data, b.lines[i]->unit.data);
        EXPECT_STREQ(a.lines[i]->vatRateText.data, b.lines[i]->vatRateText.data);
        EXPECT_EQ(a.lines[i]->quantity.value, b.lines[i]->quantity.value);
        EXPECT_EQ(a.lines[i]->discount.value, b.lines[i]->discount.value);
    }
    EXPECT_STREQ(a.GetDescription().data, b.GetDescription().data);
}

// Builds an invoice body item by item, for files the program itself would never write.
struct Body {
    DataSaver saver;
    Body& Word(unsigned w) {
        saver.AddDword(w);
        return *this;
    }
    Body& Text(unsigned tag, const char* text) {
        saver.AddString(tag, KLString(text));
        return *this;
    }
    Body& Line(unsigned position, const char* name) {
        Word(Tag("ftPo")).Word(position).Text(Tag("tNaz"), name).Word(Tag("tEND"));
        return *this;
    }
    bool Write(const std::string& path, unsigned version = 2, unsigned magic = Tag("FVAT")) {
        return saver.SaveToFile(magic, version, path.c_str());
    }
};

TEST(FakturaFile, WritesTheFixtureByteForByte) {
    TempDir dir;
    Faktura f;
    FillSampleInvoice(f);
    ASSERT_TRUE(f.SaveToFile(dir.File("a.fvt").c_str()));
    const std::string expected = ReadBytes(Fixture("small.fvt"));
    ASSERT_FALSE(expected.empty()) << Fixture("small.fvt");
    EXPECT_EQ(ReadBytes(dir.File("a.fvt")), expected);
}

TEST(FakturaFile, ReadsTheFixture) {
    Faktura loaded;
    ASSERT_TRUE(loaded.LoadFromFile(Fixture("small.fvt").c_str()));
    // Loading does not calculate; the description does.
    EXPECT_EQ(loaded.lines[0]->grossValue.value, 0.0);
    EXPECT_EQ(Figures(loaded.lines[1]->quantity), "2,50");
    EXPECT_EQ(Figures(loaded.lines[1]->discount), "-5,00");
    EXPECT_STREQ(loaded.GetDescription().data,
                 "00012/2004   05.01.2004   Nabywca: Firma,   kwota zł: 308,25");
    Faktura built;
    FillSampleInvoice(built);
    ExpectSameInvoice(loaded, built);
}

TEST(FakturaFile, RoundTrips) {
    TempDir dir;
    Faktura f;
    FillSampleInvoice(f);
    f.lines[2] = NewLine("", "0,01", "", "", "-1", "100");
    f.lines[3] = NewLine("Żółć \"&*/:;?\\|", "21474836,47", "kg", "22%", "0,1", "33,33");
    f.lineCount = 4;
    ASSERT_TRUE(f.SaveToFile(dir.File("a.fvt").c_str()));
    Faktura back;
    ASSERT_TRUE(back.LoadFromFile(dir.File("a.fvt").c_str()));
    EXPECT_TRUE(Compact(back));
    ExpectSameInvoice(f, back);
}

TEST(FakturaFile, InvoiceWithoutLines) {
    TempDir dir;
    Faktura f;
    ASSERT_TRUE(f.SaveToFile(dir.File("a.fvt").c_str()));
    const std::string bytes = ReadBytes(dir.File("a.fvt"));
    // 5 empty texts, 2 marked records of 7 empty texts and an end word, fIlT and 0.
    EXPECT_EQ(bytes.size(), 12u + 5 * 8 + 2 * (4 + 7 * 8 + 4) + 8);
    Faktura back;
    back.lineCount = 7; // loading sets it from the file
    ASSERT_TRUE(back.LoadFromFile(dir.File("a.fvt").c_str()));
    EXPECT_EQ(back.lineCount, 0);
    EXPECT_TRUE(Compact(back));
}

// Empty slots among the lines are left out of the file and the positions close up.
TEST(FakturaFile, WritesOnlyTheLinesThatAreThere) {
    TempDir dir;
    Faktura f;
    f.lines[0] = NewLine("a", "1", "", "22", "1", "0");
    f.lines[2] = NewLine("c", "1", "", "22", "1", "0");
    f.lineCount = 3;
    ASSERT_TRUE(f.SaveToFile(dir.File("a.fvt").c_str()));
    Faktura back;
    ASSERT_TRUE(back.LoadFromFile(dir.File("a.fvt").c_str()));
    ASSERT_EQ(back.lineCount, 2);
    EXPECT_STREQ(back.lines[1]->name.data, "c");
}

TEST(FakturaFile, RefusesOtherVersionsAndKinds) {
    TempDir dir;
    Faktura f;
    FillSampleInvoice(f);
    ASSERT_TRUE(f.SaveToFile(dir.File("good.fvt").c_str()));
    std::string bytes = ReadBytes(dir.File("good.fvt"));
    const struct {
        const char* name;
        unsigned magic;
        unsigned version;
    } cases[] = {
        {"v1", Tag("FVAT"), 1},   {"v3", Tag("FVAT"), 3},    {"store", Tag("DB_T"), 2},
        {"conf", Tag("conf"), 2}, {"lower", Tag("fvat"), 2},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 4; ++i) {
            bytes[i] = char(c.magic >> (24 - 8 * i));
            bytes[4 + i] = char(c.version >> (24 - 8 * i));
        }
        WriteBytes(dir.File(c.name), bytes);
        Faktura back;
        EXPECT_FALSE(back.LoadFromFile(dir.File(c.name).c_str())) << c.name;
        EXPECT_EQ(back.number.length, 0) << c.name;
    }
    Faktura missing;
    EXPECT_FALSE(missing.LoadFromFile(dir.File("none.fvt").c_str()));
    EXPECT_FALSE(missing.LoadFromFile(dir.path.c_str()));
}

TEST(FakturaFile, HeaderItemsInAnyOrder) {
    TempDir dir;
    Body body;
    body.Word(Tag("fIlT")).Word(1).Line(0, "x").Text(Tag("ftIl"), "2").Text(Tag("fNUM"), "7/2004");
    body.Word(Tag("fNab")).Text(Tag("oNaz"), "Kupiec").Word(Tag("oEND"));
    ASSERT_TRUE(body.Write(dir.File("a.fvt")));
    Faktura f;
    ASSERT_TRUE(f.LoadFromFile(dir.File("a.fvt").c_str()));
    EXPECT_STREQ(f.number.data, "7/2004");
    EXPECT_STREQ(f.buyer.name.data, "Kupiec");
    EXPECT_EQ(Figures(f.lines[0]->quantity), "2,00");
}

// Damaged files the program never writes: each fails the load, keeps what was read before
// the damage, and leaves the lines compact.
TEST(FakturaFile, DamagedStructureFailsAndStaysCompact) {
    TempDir dir;
    const struct {
        const char* name;
        void (*build)(Body&);
        int lineCount;
    } cases[] = {
        {"count beyond the table", [](Body& b) { b.Word(Tag("fIlT")).Word(1001); }, 0},
        {"negative count", [](Body& b) { b.Word(Tag("fIlT")).Word(0xFFFFFFFFu); }, 0},
        {"position beyond count",
         [](Body& b) { b.Word(Tag("fIlT")).Word(2).Line(0, "a").Line(2, "c"); }, 1},
        {"negative position", [](Body& b) { b.Word(Tag("fIlT")).Word(2).Line(0xFFFFFFFFu, "a"); },
         0},
        {"position before count", [](Body& b) { b.Line(0, "a"); }, 0},
        {"gap below count", [](Body& b) { b.Word(Tag("fIlT")).Word(3).Line(0, "a").Line(2, "c"); },
         2},
        {"quantity before any position",
         [](Body& b) { b.Word(Tag("fIlT")).Word(1).Text(Tag("ftIl"), "1").Line(0, "a"); }, 0},
        {"discount before any position", [](Body& b) { b.Text(Tag("ftRa"), "5"); }, 0},
        {"count shrunk under a line",
         [](Body& b) {
             b.Word(Tag("fIlT")).Word(3).Line(0, "a").Line(2, "c").Word(Tag("fIlT")).Word(1);
         },
         2},
        {"unknown tag", [](Body& b) { b.Word(Tag("fIlT")).Word(1).Line(0, "a").Word(Tag("xxxx")); },
         1},
        {"count without its word", [](Body& b) { b.Word(Tag("fIlT")); }, 0},
        {"text cut short",
         [](Body& b) { b.Word(Tag("fIlT")).Word(1).Line(0, "a").Word(Tag("ftIl")).Word(100); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Body body;
        body.Text(Tag("fNUM"), "1/2004");
        c.build(body);
        ASSERT_TRUE(body.Write(dir.File("a.fvt")));
        Faktura f;
        EXPECT_FALSE(f.LoadFromFile(dir.File("a.fvt").c_str()));
        EXPECT_TRUE(Compact(f));
        EXPECT_EQ(f.lineCount, c.lineCount);
        EXPECT_STREQ(f.number.data, "1/2004");
        f.GetDescription();
    }
}

TEST(FakturaFile, RepeatedPositionReplacesTheLine) {
    TempDir dir;
    Body body;
    body.Word(Tag("fIlT")).Word(1).Line(0, "old").Text(Tag("ftIl"), "1");
    body.Line(0, "new").Text(Tag("ftRa"), "10");
    ASSERT_TRUE(body.Write(dir.File("a.fvt")));
    Faktura f;
    ASSERT_TRUE(f.LoadFromFile(dir.File("a.fvt").c_str()));
    ASSERT_EQ(f.lineCount, 1);
    EXPECT_STREQ(f.lines[0]->name.data, "new");
    EXPECT_EQ(f.lines[0]->quantity.value, 0.0);
    EXPECT_EQ(Figures(f.lines[0]->discount), "10,00");
}

TEST(FakturaFile, ThousandLines) {
    TempDir dir;
    Faktura f;
    for (int i = 0; i < Faktura::MaxLines; ++i)
        f.lines[i] =
            NewLine(std::to_string(i).c_str(), "1,01", "szt.", i % 2 ? "7" : "22", "1", "0");
    f.lineCount = Faktura::MaxLines;
    ASSERT_TRUE(f.SaveToFile(dir.File("a.fvt").c_str()));
    Faktura back;
    ASSERT_TRUE(back.LoadFromFile(dir.File("a.fvt").c_str()));
    ASSERT_EQ(back.lineCount, Faktura::MaxLines);
    EXPECT_STREQ(back.lines[999]->name.data, "999");
    back.Calculate(true);
    EXPECT_EQ(back.vatSumCount, 2);
    EXPECT_EQ(Figures(back.totals.net), "1010,00");
}

// Every truncation and every single-byte change of a valid file either loads or fails, never
// reads outside the file, and leaves an invoice whose lines are compact.
TEST(FakturaFile, DamagedBytesNeverBreakTheInvoice) {
    TempDir dir(TempDir::Memory);
    const std::string good = ReadBytes(Fixture("small.fvt"));
    ASSERT_GT(good.size(), 12u);
    const std::string path = dir.File("damaged.fvt");
    int loaded = 0;
    auto check = [&](const std::string& bytes) {
        WriteBytes(path, bytes);
        Faktura f;
        if (f.LoadFromFile(path.c_str()))
            ++loaded;
        ASSERT_TRUE(Compact(f));
        f.GetDescription();
        f.ContainsString(KLString("x"));
    };
    for (size_t size = 0; size < good.size(); ++size) {
        check(good.substr(0, size));
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(loaded, 0); // a truncated file is shorter than its header says
    for (size_t at = 0; at < good.size(); ++at) {
        std::string bytes = good;
        for (int value = 0; value < 256; ++value) {
            if (value == static_cast<unsigned char>(good[at]))
                continue;
            bytes[at] = char(value);
            check(bytes);
            if (HasFatalFailure())
                return;
        }
    }
    EXPECT_GT(loaded, 0); // changes inside texts still load
}

TEST(FakturaFile, ArchiveNameFollowsTheNumber) {
    const struct {
        const char* number;
        const char* path;
    } cases[] = {
        {"00012/2004", ".kalmeno/archiwum/fvat_00012_2004.fvt"},
        {"1/2004", ".kalmeno/archiwum/fvat_1_2004.fvt"},
        {"1 2004", ".kalmeno/archiwum/fvat_1_2004.fvt"},
        {"a&b*c:d;e?f\\g|h", ".kalmeno/archiwum/fvat_a_b_c_d_e_f_g_h.fvt"},
        {"../x", ".kalmeno/archiwum/fvat_.._x.fvt"},
        {"", ".kalmeno/archiwum/fvat_.fvt"},
    };
    for (const auto& c : cases) {
        Faktura f;
        f.number = KLString(c.number);
        EXPECT_STREQ(f.GetFileName().data, c.path);
        EXPECT_STREQ(f.number.data, c.number); // the number itself is not changed
    }
}

TEST(FakturaFile, SaveSelfWritesIntoTheArchive) {
    WorkingDir cwd;
    Faktura f;
    FillSampleInvoice(f);
    ASSERT_TRUE(f.SaveSelf());
    f.paymentMethod = KLString("Karta");
    ASSERT_TRUE(f.SaveSelf()); // the same number replaces the file
    Faktura other;
    other.number = KLString("00012 2004"); // shares the file name
    other.buyer.name = KLString("Inny");
    ASSERT_TRUE(other.SaveSelf());

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".kalmeno/archiwum"))
        names.push_back(entry.path().filename().string());
    ASSERT_EQ(names, std::vector<std::string>{"fvat_00012_2004.fvt"});
    Faktura back;
    ASSERT_TRUE(back.LoadFromFile(".kalmeno/archiwum/fvat_00012_2004.fvt"));
    EXPECT_STREQ(back.buyer.name.data, "Inny");
}

TEST(FakturaFile, SaveWithoutArchiveFails) {
    TempDir dir;
    Faktura f;
    EXPECT_FALSE(f.SaveToFile(dir.File("missing/a.fvt").c_str()));
}

} // namespace
