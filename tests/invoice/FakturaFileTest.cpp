/*
 * Tests how an invoice is written to its file and read back. The file is a 12-byte header, holding
 * magic, version and body length as big-endian words, and then a body of tagged items. Well-formed
 * files come from the invoice's own saver or the fixture; odd and damaged ones come from Body,
 * which appends raw items, or from patching the bytes of a good file. Loaded invoices are judged
 * by Compact, which holds the slots against lineCount, and by ExpectSameInvoice, which compares
 * them field by field. ReferenceLoad is a second, plain reader whose answer and invoice
 * LoadFromData has to match.
 */
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "data/DataIO.h"
#include "data/DataLoader.h"
#include "data/DataSaver.h"
#include "invoice/Faktura.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SampleInvoice.h"
#include "tests/support/TempDir.h"

namespace {

// Without KALMENO_TEST_DATA the path is relative, so the tests then find their fixtures only when
// started from the directory that holds tests/fixtures.
std::string Fixture(const char* name) {
    const char* root = std::getenv("KALMENO_TEST_DATA");
    return std::string(root ? root : "tests/fixtures") + "/invoice/" + name;
}

// The characters are copied into a std::string, so the result does not depend on the text object
// ToString returned. Amounts come out with a comma and two decimals, as in "2,50".
std::string Figures(const Waluta& w) {
    return w.ToString(false).data;
}

// Slots 0 to lineCount - 1 filled, all others empty, at most 1000 lines.
::testing::AssertionResult Compact(const Faktura& f) {
    // The range is checked first, because a count outside 0 to MaxLines cannot describe the table
    // and the slot check below would only report a misleading slot.
    if (f.lineCount < 0 || f.lineCount > Faktura::MaxLines)
        return ::testing::AssertionFailure() << "lineCount " << f.lineCount;
    // Goes through the whole table and not just up to lineCount, so a line left behind the count
    // is caught too: with lineCount 2 and slot 2 filled, the check fails at slot 2.
    for (int i = 0; i < Faktura::MaxLines; ++i)
        if ((f.lines[i] != nullptr) != (i < f.lineCount))
            return ::testing::AssertionFailure() << "slot " << i << ", lineCount " << f.lineCount;
    return ::testing::AssertionSuccess();
}

// Takes both invoices without const and changes them: the closing GetDescription recalculates
// amounts and totals. A test that wants to see the state right after loading must look at it
// before calling this.
void ExpectSameInvoice(Faktura& a, Faktura& b) {
    EXPECT_STREQ(a.number.data, b.number.data);
    EXPECT_STREQ(a.placeOfIssue.data, b.placeOfIssue.data);
    EXPECT_STREQ(a.issueDate.data, b.issueDate.data);
    EXPECT_STREQ(a.saleDate.data, b.saleDate.data);
    EXPECT_STREQ(a.paymentMethod.data, b.paymentMethod.data);
    // Walks both parties of a and picks the matching party of b by address, so the seller is never
    // compared with the buyer.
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
    // ASSERT leaves this function at once when the counts differ, since the loop would otherwise
    // read slots of b that may be empty. It does not end the calling test, which goes on unless it
    // checks for failures itself.
    ASSERT_EQ(a.lineCount, b.lineCount);
    for (int i = 0; i < a.lineCount; ++i) {
        EXPECT_STREQ(a.lines[i]->name.data, b.lines[i]->name.data);
        EXPECT_EQ(a.lines[i]->price.Hundredths(), b.lines[i]->price.Hundredths());
        EXPECT_STREQ(a.lines[i]->unit.data, b.lines[i]->unit.data);
        EXPECT_STREQ(a.lines[i]->vatRateText.data, b.lines[i]->vatRateText.data);
        EXPECT_EQ(a.lines[i]->quantity.Hundredths(), b.lines[i]->quantity.Hundredths());
        EXPECT_EQ(a.lines[i]->discount.Hundredths(), b.lines[i]->discount.Hundredths());
    }
    // Compares what the fields lead to: the description carries the gross total, so a difference
    // in any amount that reaches the total shows here as well.
    EXPECT_STREQ(a.GetDescription().data, b.GetDescription().data);
}

// The invoice file read the long way, straight through the tagged-file reader and the
// records' own readers, as the file format defines it: what every quicker reading of the
// same bytes must agree with.
bool ReferenceLoad(Faktura& f, const std::string& file) {
    // Has to come before the header is read and before file.size() - 12 is formed, which is
    // unsigned and would wrap to a huge number for a shorter file.
    if (file.size() < 12)
        return false;
    auto word = [&](size_t at) {
        return (unsigned(static_cast<unsigned char>(file[at])) << 24) |
               (unsigned(static_cast<unsigned char>(file[at + 1])) << 16) |
               (unsigned(static_cast<unsigned char>(file[at + 2])) << 8) |
               unsigned(static_cast<unsigned char>(file[at + 3]));
    };
    // The length counts the body only. Fewer bytes than announced refuse the file, while more are
    // allowed and ignored, since only length bytes are copied below.
    const unsigned length = word(8);
    if (word(0) != Tag("FVAT") || word(4) != 2 || length > file.size() - 12)
        return false;
    DataLoader loader;
    loader.buffer = new unsigned char[length + 1];
    std::copy(file.begin() + 12, file.begin() + 12 + length, loader.buffer);
    loader.length = int(length);
    bool ok = true;
    // The line that quantity and discount items belong to: the one opened by the latest ftPo. It
    // stays null until then, so such an item coming earlier fails the load.
    Sprzedaz* current = nullptr;
    // Items are taken in whatever order they come, and a repeated text item simply overwrites the
    // earlier one. The first bad item stops the loop, and what was read before it stays in the
    // invoice.
    while (ok && loader.position < loader.length) {
        switch (loader.GetDword()) {
        case Tag("fNUM"):
            f.number = loader.GetString();
            break;
        case Tag("fMcW"):
            f.placeOfIssue = loader.GetString();
            break;
        case Tag("fDWs"):
            f.issueDate = loader.GetString();
            break;
        case Tag("fDSp"):
            f.saleDate = loader.GetString();
            break;
        case Tag("fSpZ"):
            f.paymentMethod = loader.GetString();
            break;
        case Tag("fSpz"):
            f.seller.LoadFromFile(loader);
            break;
        case Tag("fNab"):
            f.buyer.LoadFromFile(loader);
            break;
        case Tag("fIlT"): {
            // The word is unsigned in the file, so 0xFFFFFFFF becomes -1 here and is refused by
            // the lower bound. A refused count leaves lineCount as it was.
            const int count = int(loader.GetDword());
            ok = count >= 0 && count <= Faktura::MaxLines;
            if (ok)
                f.lineCount = count;
            break;
        }
        case Tag("ftPo"): {
            const int p = int(loader.GetDword());
            ok = p >= 0 && p < f.lineCount;
            if (ok) {
                // A position may occur twice. The earlier line is freed and a blank one takes its
                // place, so nothing of the old line, its quantity included, carries over.
                delete f.lines[p];
                f.lines[p] = current = new Sprzedaz();
                current->LoadFromFile(loader);
            }
            break;
        }
        case Tag("ftIl"):
            ok = current != nullptr;
            if (ok)
                current->quantity = Waluta(loader.GetString());
            break;
        case Tag("ftRa"):
            ok = current != nullptr;
            if (ok)
                current->discount = Waluta(loader.GetString());
            break;
        default:
            ok = false;
        }
    }
    // A read beyond the body does not stop the loop by itself; it is noted in pastEnd and turned
    // into a failure here.
    if (loader.pastEnd)
        ok = false;
    int filled = 0;
    // Runs after failed loads too, since even those must leave the lines compact. A slot that
    // disagrees with lineCount fails the load, and the lines that are there move down: with count
    // 3 and lines at 0 and 2, the line from slot 2 ends in slot 1 and lineCount becomes 2.
    for (int i = 0; i < Faktura::MaxLines; ++i) {
        Sprzedaz* line = f.lines[i];
        if ((line != nullptr) != (i < f.lineCount))
            ok = false;
        if (line) {
            // The slot is cleared before the line is stored because i and filled are equal until
            // the first gap; in the other order the line would be wiped out again.
            f.lines[i] = nullptr;
            f.lines[filled++] = line;
        }
    }
    f.lineCount = filled;
    return ok;
}

// Loads from memory, without a file in between, which lets the comparison with ReferenceLoad run
// over thousands of variants.
bool LoadBytes(Faktura& f, const std::string& file) {
    return f.LoadFromData(reinterpret_cast<const unsigned char*>(file.data()), file.size());
}

// Builds an invoice body item by item, for files the program itself would never write.
struct Body {
    // Collects the body in the order of the calls. Nothing is checked on the way, so items may be
    // missing, repeated or cut off; the header is added only by Write.
    DataSaver saver;
    Body& Word(unsigned w) {
        saver.AddDword(w);
        return *this;
    }
    // Writes the tag and then the text with its length. To announce a text that is not there, a
    // test writes the tag and a length through Word instead.
    Body& Text(unsigned tag, const char* text) {
        saver.AddString(tag, KLString(text));
        return *this;
    }
    // Writes the smallest complete line: its position, a name and the end word. Price, unit and
    // rate keep their defaults, and quantity or discount must follow as items of their own.
    Body& Line(unsigned position, const char* name) {
        Word(Tag("ftPo")).Word(position).Text(Tag("tNaz"), name).Word(Tag("tEND"));
        return *this;
    }
    // The defaults give a header the reader accepts, so a refusal is then due to the body.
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
    // ReadBytes of an absent fixture would otherwise surface as a puzzling mismatch in the
    // comparison below; this names the path that was tried.
    ASSERT_FALSE(expected.empty()) << Fixture("small.fvt");
    EXPECT_EQ(ReadBytes(dir.File("a.fvt")), expected);
}

TEST(FakturaFile, ReadsTheFixture) {
    Faktura loaded;
    ASSERT_TRUE(loaded.LoadFromFile(Fixture("small.fvt").c_str()));
    // Loading does not calculate; the description does.
    EXPECT_EQ(loaded.lines[0]->grossValue.Hundredths(), 0);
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
    // Fields at their edges: empty texts, the smallest price, a negative quantity and a discount
    // of the full 100. The next line adds Polish letters, quotes and separators in the name, and a
    // price of 21474836,47, which is 2147483647 hundredths, the largest signed 32-bit number.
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
    // An empty text still takes 8 bytes, its tag and a zero length, so the sum below comes to 12 +
    // 40 + 128 + 8 = 188 bytes.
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
    // The count covers the empty slot 1 as well. The file must still say 2 lines and give "c"
    // position 1, or reading it back would find a gap and fail.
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
        // Overwrites magic and version byte by byte, highest byte first: the shift is 24 for i = 0
        // and 0 for i = 3. The body stays valid, so only the header can be the reason for a
        // refusal.
        for (int i = 0; i < 4; ++i) {
            bytes[i] = char(c.magic >> (24 - 8 * i));
            bytes[4 + i] = char(c.version >> (24 - 8 * i));
        }
        WriteBytes(dir.File(c.name), bytes);
        Faktura back;
        EXPECT_FALSE(back.LoadFromFile(dir.File(c.name).c_str())) << c.name;
        // The body does hold a number, so an empty one shows that the header was refused before
        // any item was taken over.
        EXPECT_EQ(back.number.length, 0) << c.name;
    }
    Faktura missing;
    EXPECT_FALSE(missing.LoadFromFile(dir.File("none.fvt").c_str()));
    // A directory can be opened on some systems and fails only when read, so it is tried besides
    // the missing file.
    EXPECT_FALSE(missing.LoadFromFile(dir.path.c_str()));
}

TEST(FakturaFile, HeaderItemsInAnyOrder) {
    TempDir dir;
    Body body;
    // The count still has to precede the line, and the quantity has to follow it; apart from that
    // the number and the buyer may come last.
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
    // Each build appends its damage to a body that already holds a number, and lineCount is how
    // many lines must survive. In "position beyond count" the count is 2, so position 2 is one too
    // far and only "a" is kept. In "gap below count" both lines are kept, closed up into slots 0
    // and 1, though the load fails.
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
             // The second count leaves the line at position 2 outside the table's stated size.
             // Both lines stay, so lineCount ends as 2, neither the 3 nor the 1 from the file.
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
        // Stands ahead of the damage, so the check on the number below proves that earlier items
        // outlive a failed load.
        body.Text(Tag("fNUM"), "1/2004");
        c.build(body);
        ASSERT_TRUE(body.Write(dir.File("a.fvt")));
        Faktura f;
        EXPECT_FALSE(f.LoadFromFile(dir.File("a.fvt").c_str()));
        EXPECT_TRUE(Compact(f));
        EXPECT_EQ(f.lineCount, c.lineCount);
        EXPECT_STREQ(f.number.data, "1/2004");
        // The result does not matter; the point is that an invoice left by a failed load can still
        // be calculated and described.
        f.GetDescription();
    }
}

TEST(FakturaFile, RepeatedPositionReplacesTheLine) {
    TempDir dir;
    Body body;
    body.Word(Tag("fIlT")).Word(1).Line(0, "old").Text(Tag("ftIl"), "1");
    // Only the discount is given for the new line. Its quantity must then be 0, for a 1 would mean
    // that the old line had been reused.
    body.Line(0, "new").Text(Tag("ftRa"), "10");
    ASSERT_TRUE(body.Write(dir.File("a.fvt")));
    Faktura f;
    ASSERT_TRUE(f.LoadFromFile(dir.File("a.fvt").c_str()));
    ASSERT_EQ(f.lineCount, 1);
    EXPECT_STREQ(f.lines[0]->name.data, "new");
    EXPECT_EQ(f.lines[0]->quantity.Hundredths(), 0);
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
    // The two rates alternate over the lines and so form two groups, and a thousand times 1,01
    // makes the net of 1010,00.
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
    // An ASSERT inside the lambda leaves only the lambda, which is why the loops below ask
    // HasFatalFailure after each call. Describing and searching make the invoice walk its lines,
    // so a bad slot would show up here.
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
            // Skips the unchanged file. It would load every time and so satisfy the final check on
            // loaded without any change having been accepted.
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

// The archive reads invoice files of the usual shape by a shortcut; whatever the bytes,
// it must come to the same invoice and the same answer as the records' own readers.
TEST(FakturaFile, ShortcutReadingAgreesWithTheRecordReaders) {
    Faktura sample;
    FillSampleInvoice(sample);
    sample.buyer.address = KLString(std::string(300, 'x').c_str()); // longer than most texts
    sample.lines[2] = NewLine("Śruby M6", " 0,35 zł", "kg", "7", "1,5", "12,345");
    sample.lineCount = 3;
    TempDir dir(TempDir::Memory);
    ASSERT_TRUE(sample.SaveToFile(dir.File("a.fvt").c_str()));
    const std::string good = ReadBytes(dir.File("a.fvt"));

    // Shapes the program does not write but may meet: items in another order, repeated, with
    // a NUL inside a text, with bytes after the body, and an item the records do not know.
    std::vector<std::string> files = {good, good + "tail"};
    // Turns a list of items into the bytes of a whole file, header included. The bytes are read
    // into the result before the temporary directory goes away.
    const auto shaped = [](void (*build)(Body&)) {
        Body body;
        build(body);
        TempDir d(TempDir::Memory);
        body.Write(d.File("b.fvt"));
        return ReadBytes(d.File("b.fvt"));
    };
    // The lines come in reverse, with a quantity only for the one at position 1, and the number
    // comes twice; the record readers keep the later "2/2004".
    files.push_back(shaped([](Body& b) {
        b.Word(Tag("fIlT")).Word(2).Line(1, "drugi").Text(Tag("ftIl"), "2").Line(0, "pierwszy");
        b.Text(Tag("fNUM"), "1/2004").Text(Tag("fNUM"), "2/2004");
    }));
    files.push_back(shaped([](Body& b) {
        b.Word(Tag("fNab"))
            .Text(Tag("oMia"), "Łódź")
            .Text(Tag("oNaz"), std::string("a\0b", 3).c_str());
        b.Word(Tag("oEND")).Word(Tag("fIlT")).Word(0);
    }));
    files.push_back(shaped([](Body& b) {
        b.Word(Tag("fNab")).Text(Tag("oNaz"), "Firma").Text(Tag("oKrj"), "PL").Word(Tag("oEND"));
    }));
    // A count repeated after the line is harmless to ReferenceLoad when it is the same, so the
    // shortcut must accept it as well.
    files.push_back(shaped(
        [](Body& b) { b.Word(Tag("fIlT")).Word(1).Line(0, "a").Word(Tag("fIlT")).Word(1); }));
    for (size_t size = 0; size < good.size(); ++size)
        files.push_back(good.substr(0, size));
    // Starts behind the header, whose damage other tests cover. The few values hit different
    // things depending on the place: a 0 inside a text puts a NUL there, and 0xFF at the start of
    // a length makes it enormous.
    for (size_t at = 12; at < good.size(); ++at)
        for (const int value : {0, 1, 0x20, 0x7F, 0xFF}) {
            std::string bytes = good;
            bytes[at] = char(value);
            files.push_back(bytes);
        }

    int agreedLoads = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        Faktura quick, reference;
        const bool loaded = LoadBytes(quick, files[i]);
        ASSERT_EQ(loaded, ReferenceLoad(reference, files[i]));
        // Compared after refused loads as well, so both readers must also agree on how much of a
        // damaged file they keep.
        ExpectSameInvoice(quick, reference);
        // One disagreement tends to repeat over many of the variants, so the test stops at the
        // first and its trace names the case.
        if (HasFailure())
            return;
        agreedLoads += loaded;
    }
    // Two readers that refused everything would agree too; this makes sure that the agreement
    // covers files that load.
    EXPECT_GT(agreedLoads, 100); // most changes inside texts and amounts still load
}

// Whatever stands in the archive under an invoice's name, reading it neither waits nor
// reads more than an invoice may hold.
TEST(FakturaFile, NeverWaitsOnOrSwallowsWhatIsNoInvoiceFile) {
    TempDir dir;
    Faktura sample;
    FillSampleInvoice(sample);
    ASSERT_TRUE(sample.SaveToFile(dir.File("good.fvt").c_str()));
    const std::string good = ReadBytes(dir.File("good.fvt"));
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here. A reader that just opened the path would hang the test.
    ASSERT_EQ(::mkfifo(dir.File("pipe.fvt").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path / "dir.fvt");
    WriteBytes(dir.File("empty.fvt"), "");
    // A header announcing far more than an invoice holds, on a file that really is that long
    // (sparse, so it costs no disk).
    const unsigned huge = Faktura::MaxFileBody + 1;
    std::string header = good.substr(0, 8);
    for (int shift = 24; shift >= 0; shift -= 8)
        header += char((huge >> shift) & 0xFF);
    WriteBytes(dir.File("huge.fvt"), header);
    // The file gets the full length its header announces, so it is not refused for being cut short
    // and only the limit on the body can refuse it.
    std::filesystem::resize_file(dir.path / "huge.fvt", 12 + std::uintmax_t(huge));

    for (const char* name : {"pipe.fvt", "dir.fvt", "empty.fvt", "huge.fvt"}) {
        SCOPED_TRACE(name);
        Faktura f;
        EXPECT_FALSE(f.LoadFromFile(dir.File(name).c_str()));
        EXPECT_EQ(f.lineCount, 0);
        EXPECT_STREQ(f.number.data, "");
        std::vector<unsigned char> bytes;
        // Starts at a value no read would leave by chance. The bound below shows that a refused
        // file, the huge one above all, was not read in full first.
        size_t size = 99;
        EXPECT_FALSE(Faktura::ReadFileBytes(AT_FDCWD, dir.File(name).c_str(), bytes, size));
        EXPECT_LE(size, 64u * 1024);
    }

    // A body just at the limit is read whole, and what follows the body is left unread.
    std::vector<unsigned char> bytes;
    size_t size = 0;
    WriteBytes(dir.File("tail.fvt"), good + std::string(100000, 'x'));
    // The size that comes back is header plus body. LoadFromData below is given this size and not
    // that of the vector.
    ASSERT_TRUE(Faktura::ReadFileBytes(AT_FDCWD, dir.File("tail.fvt").c_str(), bytes, size));
    EXPECT_EQ(size, good.size());
    Faktura f;
    EXPECT_TRUE(f.LoadFromData(bytes.data(), size));
    ExpectSameInvoice(f, sample);
    std::string limit = good.substr(0, 8);
    for (int shift = 24; shift >= 0; shift -= 8)
        limit += char((Faktura::MaxFileBody >> shift) & 0xFF);
    // The body is nothing but NULs, which is enough here: ReadFileBytes goes by the header and
    // leaves the items to LoadFromData.
    WriteBytes(dir.File("limit.fvt"), limit + std::string(Faktura::MaxFileBody, '\0'));
    EXPECT_TRUE(Faktura::ReadFileBytes(AT_FDCWD, dir.File("limit.fvt").c_str(), bytes, size));
    EXPECT_EQ(size, 12 + size_t(Faktura::MaxFileBody));
}

// Blanks, slashes and the other separators each become an underscore, while dots stay. With its
// slash replaced, "../x" is a plain file name and does not lead out of the archive. Different
// numbers can share a name, as "1/2004" and "1 2004" do.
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
    // The archive path is relative, so the current directory decides where SaveSelf writes and
    // where the listing below looks.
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
    // Three saves must leave exactly one file, which also rules out a leftover temporary one.
    ASSERT_EQ(names, std::vector<std::string>{"fvat_00012_2004.fvt"});
    Faktura back;
    ASSERT_TRUE(back.LoadFromFile(".kalmeno/archiwum/fvat_00012_2004.fvt"));
    EXPECT_STREQ(back.buyer.name.data, "Inny");
}

TEST(FakturaFile, SaveWithoutArchiveFails) {
    TempDir dir;
    Faktura f;
    // Saving does not create the directory that is missing; it reports failure.
    EXPECT_FALSE(f.SaveToFile(dir.File("missing/a.fvt").c_str()));
}

// The writer writes only what the reader reads back: a body over the reader's limit is
// refused and nothing is written, so an older file of that name stays as it was; one just at
// the limit is written and loads.
TEST(FakturaFile, ABodyOverTheReadersLimitIsNotWritten) {
    TempDir dir;
    const std::string path = dir.File("a.fvt");
    Faktura small;
    small.number = KLString("1/2026");
    ASSERT_TRUE(small.SaveToFile(path.c_str()));
    const std::string before = ReadBytes(path);

    Faktura f;
    f.number = KLString("1/2026");
    f.lineCount = 1;
    f.lines[0] = new Sprzedaz();
    // Saves the body once with an empty name just to measure it. The name's tag and length are
    // already counted then, so each further letter adds exactly one byte, and the room left is the
    // limit less this length.
    DataSaver empty;
    f.SaveTo(empty);
    // The name fills the body up to exactly the limit, then one byte more.
    const size_t room = Faktura::MaxFileBody - size_t(empty.length);
    f.lines[0]->name = KLString(std::string(room, 'x').c_str());
    EXPECT_FALSE(f.TooLargeForFile());
    ASSERT_TRUE(f.SaveToFile(path.c_str()));
    Faktura back;
    EXPECT_TRUE(back.LoadFromFile(path.c_str()));
    EXPECT_EQ(back.lines[0]->name.length, int(room));

    // Puts the small file back, since the save at the limit replaced it and the refused save has
    // to be seen leaving it alone.
    ASSERT_TRUE(small.SaveToFile(path.c_str()));
    f.lines[0]->name.Add("x");
    EXPECT_TRUE(f.TooLargeForFile());
    EXPECT_FALSE(f.SaveToFile(path.c_str()));
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file either";
}

} // namespace
