/*
 * Drives the KSeF export command in two ways: called as a function in this process, where its
 * messages are caught in a stream, and as the built program in a directory of its own. A test
 * saves an invoice made by FillExportableInvoice, often with something changed, exports it, and
 * compares exit status and message text exactly. Accepted output is validated against the FA(3)
 * schema, and single values are read back through Fa3Reader. The last two tests go through
 * ExportThroughTheProgram, which does the save, the run and the schema check and hands back an
 * Outcome.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Fa3Schema.h"
#include "KsefInvoices.h"
#include "ksef/KsefCommand.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

// The command run in this process, its messages caught in a file.
struct InProcess {
    int status = -1;
    std::string errors;
};
// Takes the arguments by value because argv needs writable characters; the pointers stay good
// while the vector is left unchanged. The program's name is not among them, and no null pointer
// ends the list, so the count is what bounds it.
InProcess RunInProcess(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    InProcess result;
    // A file without a name adds nothing to the test's directory, whose entries are counted later.
    std::FILE* sink = std::tmpfile();
    result.status = KsefCommand(int(argv.size()), argv.data(), sink);
    // A stream that was written to has to be flushed or repositioned before it may be read.
    std::fflush(sink);
    std::rewind(sink);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, sink)) > 0)
        result.errors.append(buffer, n);
    std::fclose(sink);
    return result;
}

// The real program in a directory of its own, with no X server to talk to; its standard
// error goes to a file.
struct Program {
    int status = -1;
    std::string errors;
};
// Spawns the program with dir as its working directory, so tests can pass bare file names, and
// blocks until it ends. A failed spawn or an end by a signal leaves the status at -1, which
// matches none of the expected codes.
Program RunProgram(const std::filesystem::path& dir, const std::vector<std::string>& arguments) {
    std::vector<std::string> args = {KALMENO_BINARY};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // Points into args, which must not grow from here on; a reallocation would leave these
    // pointers dangling. posix_spawn finds the end of the list by the null pointer added last.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    // The equals sign in the prefix keeps other variables whose names merely begin with DISPLAY.
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("DISPLAY=", 0) != 0)
            env.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string errorsFile = (dir / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file actions run in the order they were added, so standard error is opened before the
    // directory changes, and a relative errorsFile would still be found from the caller's
    // directory.
    posix_spawn_file_actions_addopen(&actions, 2, errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    Program result;
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.errors = ReadBytes(errorsFile);
    // Removed so that the count of directory entries sees the test's own files alone.
    std::filesystem::remove(errorsFile);
    return result;
}

// ASSERT_TRUE ends just this function, hence the ASSERT_NO_FATAL_FAILURE around the calls; it also
// requires the return type void. A null change saves the exportable invoice as it is.
void SaveInvoice(const std::string& path, void (*change)(Faktura&)) {
    Faktura f;
    FillExportableInvoice(f);
    if (change)
        change(f);
    ASSERT_TRUE(f.SaveToFile(path.c_str()));
}

// Two faults at once, to show that the export reports them together. The digits 123456789 weighted
// 6, 5, 7, 2, 3, 4, 5, 6, 7 sum to 230, which leaves 10 after division by 11, and no single check
// digit can match that. The added line becomes number 2, since the exportable invoice already has
// one.
void BadSellerAndRate(Faktura& f) {
    f.seller.idNumber = KLString("123-456-78-90");
    AddLine(f, NewLine("Druga", "1", "szt.", "x", "1", "0"));
}

TEST(KsefCommandTest, ArchivedInvoiceBecomesAValidDocument) {
    TempDir dir;
    const std::string invoice = dir.File("fvat_00007_2026.fvt");
    const std::string out = dir.File("00007_2026.xml");
    ASSERT_NO_FATAL_FAILURE(SaveInvoice(invoice, nullptr));
    const InProcess result = RunInProcess({invoice, out});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    std::string errors;
    EXPECT_TRUE(Fa3Schema::Instance().Validate(ReadBytes(out), errors)) << errors;
    EXPECT_EQ(Fa3Reader(ReadBytes(out)).One("//fa:Fa/fa:P_2"), "00007/2026");
}

TEST(KsefCommandTest, BadInputListsEveryProblemAndWritesNothing) {
    TempDir dir;
    const std::string bad = dir.File("bad.fvt");
    ASSERT_NO_FATAL_FAILURE(SaveInvoice(bad, BadSellerAndRate));
    const std::string good = dir.File("good.fvt");
    ASSERT_NO_FATAL_FAILURE(SaveInvoice(good, nullptr));
    const std::string damaged = dir.File("damaged.fvt");
    WriteBytes(damaged, "FVAT but not an invoice");
    // Status 1 means the export failed on a file or its content, 2 that the number of arguments
    // was wrong. The last row passes the faulty invoice and still gets the usage text alone, so
    // the count is checked before the invoice's problems are reported. A missing output directory
    // is reported, not created.
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string errors;
    } cases[] = {
        {{bad, dir.File("out.xml")},
         1,
         "NIP sprzedawcy 123-456-78-90: błędna cyfra kontrolna\n"
         "Pozycja 2: stawka VAT 'x' nie ma odpowiednika w KSeF\n"},
        {{damaged, dir.File("out.xml")}, 1, "Nie można odczytać faktury " + damaged + "\n"},
        {{good, dir.File("brak/out.xml")},
         1,
         "Nie można zapisać pliku " + dir.File("brak/out.xml") + ": nie ma takiego katalogu\n"},
        {{good, dir.path.string()},
         1,
         "Nie można zapisać pliku " + dir.path.string() + ": to jest katalog\n"},
        {{dir.File("missing.fvt"), dir.File("out.xml")},
         1,
         "Nie można odczytać faktury " + dir.File("missing.fvt") + "\n"},
        {{bad}, 2, "Użycie: kalmeno --ksef FAKTURA.fvt WYNIK.xml\n"},
        {{}, 2, "Użycie: kalmeno --ksef FAKTURA.fvt WYNIK.xml\n"},
        {{bad, dir.File("out.xml"), "more"}, 2, "Użycie: kalmeno --ksef FAKTURA.fvt WYNIK.xml\n"},
    };
    for (const Case& c : cases) {
        const InProcess result = RunInProcess(c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.errors, c.errors);
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.xml")));
    }
    EXPECT_EQ(dir.CountEntries(), 3); // the three invoices, no temporary file
}

TEST(KsefCommandTest, ProgramExportsWithoutDisplayOrDataDirectory) {
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(SaveInvoice(dir.File("good.fvt"), nullptr));
    const Program result = RunProgram(dir.path, {"--ksef", "good.fvt", "good.xml"});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    std::string errors;
    EXPECT_TRUE(Fa3Schema::Instance().Validate(ReadBytes(dir.File("good.xml")), errors)) << errors;
    // The command touches no data of the program.
    EXPECT_FALSE(std::filesystem::exists(dir.path / ".kalmeno"));
}

TEST(KsefCommandTest, ProgramRefusesBadInputAndKeepsAnEarlierFile) {
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(SaveInvoice(dir.File("bad.fvt"), BadSellerAndRate));
    // An earlier export under the output name must survive a refusal byte for byte, so the program
    // may not empty the file before it knows the invoice is good.
    WriteBytes(dir.File("bad.xml"), "earlier export");
    const Program result = RunProgram(dir.path, {"--ksef", "bad.fvt", "bad.xml"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "NIP sprzedawcy 123-456-78-90: błędna cyfra kontrolna\n"
                             "Pozycja 2: stawka VAT 'x' nie ma odpowiednika w KSeF\n");
    EXPECT_EQ(ReadBytes(dir.File("bad.xml")), "earlier export");
    EXPECT_FALSE(std::filesystem::exists(dir.path / ".kalmeno"));
    // The invoice and the earlier export; RunProgram has already removed stderr.txt.
    EXPECT_EQ(dir.CountEntries(), 2);
}

// One invoice of a table through the real program: exit 0 with a document the schema accepts,
// or exit 1 with exactly the listed problems and no file.
struct Outcome {
    bool accepted = false;
    std::string problems; // one per line, when refused
    std::string xml;
};
// Uses EXPECT throughout because ASSERT macros cannot stand in a function that returns a value, so
// it goes on after a failure. The xml stays empty on refusal.
Outcome ExportThroughTheProgram(const std::function<void(Faktura&)>& change) {
    TempDir dir;
    Faktura f;
    FillExportableInvoice(f);
    change(f);
    Outcome outcome;
    EXPECT_TRUE(f.SaveToFile(dir.File("f.fvt").c_str()));
    const Program result = RunProgram(dir.path, {"--ksef", "f.fvt", "f.xml"});
    outcome.accepted = result.status == 0;
    outcome.problems = result.errors;
    if (outcome.accepted) {
        outcome.xml = ReadBytes(dir.File("f.xml"));
        std::string errors;
        EXPECT_TRUE(Fa3Schema::Instance().Validate(outcome.xml, errors)) << errors;
    } else {
        // A crash or a usage error is no success either; this keeps them from passing as a
        // refusal.
        EXPECT_EQ(result.status, 1);
        EXPECT_FALSE(std::filesystem::exists(dir.File("f.xml")));
    }
    return outcome;
}

// The NIP read out of identification texts as Polish firms write them, for seller and buyer
// alike; only a buyer whose text holds no digit at all is one with no tax number.
TEST(KsefCommandTest, IdentificationTextsGiveTheNipOrAreRefused) {
    // The number is picked from the surrounding words by its ten digits, so a nine-digit REGON on
    // either side does not disturb it, while eleven digits are refused and not cut. 777-000-11-11
    // holds: 7×6 + 7×5 + 7×7 + 1×5 + 1×6 + 1×7 = 144, which leaves 1 after division by 11, the
    // last digit. All zeros would pass that sum too, so they need a refusal of their own. Without
    // digits a buyer gets BrakID but a seller is refused.
    struct Case {
        bool seller; // else the buyer
        const char* text;
        const char* nip;     // the NIP stated; "" for BrakID; nullptr: refused
        const char* problem; // when refused
    } cases[] = {
        {false, "NIP 777-000-11-11", "7770001111", nullptr},
        {false, "PL9510000009", "9510000009", nullptr},
        {false, "PL 951-000-00-09", "9510000009", nullptr},
        {false, "NIP 951-000-00-09, REGON 123456785", "9510000009", nullptr},
        {false, "REGON 123456785, NIP: 9510000009", "9510000009", nullptr},
        {false, "123.456.32.18", "1234563218", nullptr},
        {false, "", "", nullptr},
        {false, "  ", "", nullptr},
        {false, "osoba prywatna", "", nullptr},
        {false, "NIP 777-000-11-12", nullptr,
         "NIP nabywcy NIP 777-000-11-12: błędna cyfra kontrolna"},
        {false, "1234563219, REGON 123456785", nullptr,
         "NIP nabywcy 1234563219, REGON 123456785: błędna cyfra kontrolna"},
        {false, "REGON 123456785", nullptr,
         "NIP nabywcy REGON 123456785: to nie jest numer NIP (10 cyfr)"},
        {false, "12345", nullptr, "NIP nabywcy 12345: to nie jest numer NIP (10 cyfr)"},
        {false, "526-025-02-74-1", nullptr,
         "NIP nabywcy 526-025-02-74-1: to nie jest numer NIP (10 cyfr)"},
        {false, "000-000-00-00", nullptr, "NIP nabywcy 000-000-00-00: nie ma takiego numeru NIP"},
        {true, "NIP 526-104-38-21", "5261043821", nullptr},
        {true, "PL5260250274", "5260250274", nullptr},
        {true, "NIP 526.025.02.74, REGON 123456785", "5260250274", nullptr},
        {true, "", nullptr, "NIP sprzedawcy: brak numeru NIP"},
        {true, "brak", nullptr, "NIP sprzedawcy: brak numeru NIP"},
        {true, "NIP 526-104-38-22", nullptr,
         "NIP sprzedawcy NIP 526-104-38-22: błędna cyfra kontrolna"},
        {true, "REGON 123456785", nullptr,
         "NIP sprzedawcy REGON 123456785: to nie jest numer NIP (10 cyfr)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.seller ? "seller " : "buyer ") + c.text);
        const Outcome outcome = ExportThroughTheProgram(
            [&](Faktura& f) { (c.seller ? f.seller : f.buyer).idNumber = KLString(c.text); });
        // A null pointer means refused and an empty string means BrakID, so this test has to come
        // before the text is looked at below.
        if (!c.nip) {
            EXPECT_FALSE(outcome.accepted);
            EXPECT_EQ(outcome.problems, std::string(c.problem) + "\n");
            continue;
        }
        ASSERT_TRUE(outcome.accepted) << outcome.problems;
        const Fa3Reader r(outcome.xml);
        const std::string party = c.seller ? "//fa:Podmiot1" : "//fa:Podmiot2";
        if (*c.nip) {
            EXPECT_EQ(r.One(party + "/fa:DaneIdentyfikacyjne/fa:NIP"), c.nip);
            EXPECT_FALSE(r.Has(party + "//fa:BrakID"));
        } else {
            EXPECT_EQ(r.One(party + "/fa:DaneIdentyfikacyjne/fa:BrakID"), "1");
            EXPECT_FALSE(r.Has(party + "//fa:NIP"));
        }
    }
}

// What the law requires on an invoice is there, or the export names the missing field; texts
// KSeF would reject are named with their field and line; payment texts as users write them.
TEST(KsefCommandTest, RequiredFieldsRefusedCharactersAndPaymentTexts) {
    // A bad account number stops a transfer but not a cash invoice. A payment text that names no
    // known form leaves the form out and is still accepted. A negative line passes while the
    // invoice as a whole stays positive, and a discount of exactly 100 % still passes where 101 is
    // refused. A buyer with neither name nor address gets both problems listed.
    struct Case {
        const char* what;
        std::function<void(Faktura&)> change;
        // Compared with the whole error output, so an extra, missing or reordered message fails
        // the row.
        const char* problems; // nullptr: accepted
        const char* form;     // FormaPlatnosci when accepted; nullptr: none
        const char* termDays; // TerminOpis/Ilosc; nullptr: none
    } cases[] = {
        {"line without a name", [](Faktura& f) { f.lines[0]->name = KLString(" "); },
         "Pozycja 1, nazwa: brak nazwy\n", nullptr, nullptr},
        {"line without a unit",
         [](Faktura& f) { AddLine(f, NewLine("Druga", "2", "", "8", "1", "0")); },
         "Pozycja 2, jednostka: brak jednostki miary\n", nullptr, nullptr},
        {"buyer without name or address", [](Faktura& f) { f.buyer = Osoba(); },
         "Nazwa nabywcy: brak nazwy\nAdres nabywcy: brak adresu\n", nullptr, nullptr},
        {"private buyer with name and town",
         [](Faktura& f) {
             f.buyer = Osoba();
             f.buyer.name = KLString("Jan Kowalski");
             f.buyer.town = KLString("Wieliczka");
         },
         nullptr, "1", nullptr},
        {"transfer to no account",
         [](Faktura& f) {
             f.paymentMethod = KLString("Przelew");
             f.seller.accountNumber = KLString("123456789");
         },
         "Rachunek sprzedawcy '123456789': to nie jest numer rachunku\n", nullptr, nullptr},
        {"cash and an account that is none",
         [](Faktura& f) { f.seller.accountNumber = KLString("w banku"); }, nullptr, "1", nullptr},
        {"C1 control in a line's name",
         [](Faktura& f) { AddLine(f, NewLine("Druga\xC2\x9B", "2", "szt.", "8", "1", "0")); },
         "Pozycja 2, nazwa: niedozwolony znak w tekście\n", nullptr, nullptr},
        {"non-character in the buyer's address",
         [](Faktura& f) { f.buyer.address = KLString("ul. \xEF\xB7\xA0 1"); },
         "Adres nabywcy: niedozwolony znak w tekście\n", nullptr, nullptr},
        {"U+0085 stays", [](Faktura& f) { f.buyer.address = KLString("ul. Krótka\xC2\x85 1"); },
         nullptr, "1", nullptr},
        {"przelew", [](Faktura& f) { f.paymentMethod = KLString("przelew"); }, nullptr, "6",
         nullptr},
        {"Przelew 14 dni", [](Faktura& f) { f.paymentMethod = KLString("Przelew 14 dni"); },
         nullptr, "6", "14"},
        {"PRZELEW, TERMIN 30 DNI",
         [](Faktura& f) { f.paymentMethod = KLString("PRZELEW, TERMIN 30 DNI"); }, nullptr, "6",
         "30"},
        {"gotówka", [](Faktura& f) { f.paymentMethod = KLString("gotówka"); }, nullptr, "1",
         nullptr},
        {"karta", [](Faktura& f) { f.paymentMethod = KLString("KARTA"); }, nullptr, "2", nullptr},
        {"a description of its own", [](Faktura& f) { f.paymentMethod = KLString("Kompensata"); },
         nullptr, nullptr, nullptr},
        {"negative amount due",
         [](Faktura& f) { AddLine(f, NewLine("Zwrot", "-200", "szt.", "23", "1", "0")); },
         "kwota faktury jest ujemna: użyj faktury korygującej\n", nullptr, nullptr},
        {"a negative line in a positive invoice",
         [](Faktura& f) { AddLine(f, NewLine("Zwrot", "-2", "szt.", "23", "1", "0")); }, nullptr,
         "1", nullptr},
        {"discount above 100 %",
         [](Faktura& f) { AddLine(f, NewLine("Druga", "2", "szt.", "23", "1", "101")); },
         "Pozycja 2: rabat 101,00 % poza zakresem 0–100 %\n", nullptr, nullptr},
        {"discount of 100 %",
         [](Faktura& f) { AddLine(f, NewLine("Gratis", "2", "szt.", "23", "1", "100")); }, nullptr,
         "1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = ExportThroughTheProgram(c.change);
        if (c.problems) {
            EXPECT_FALSE(outcome.accepted);
            EXPECT_EQ(outcome.problems, c.problems);
            continue;
        }
        ASSERT_TRUE(outcome.accepted) << outcome.problems;
        const Fa3Reader r(outcome.xml);
        // For an accepted row null is a demand too: the element must be absent.
        if (c.form)
            EXPECT_EQ(r.One("//fa:Platnosc/fa:FormaPlatnosci"), c.form);
        else
            EXPECT_FALSE(r.Has("//fa:Platnosc/fa:FormaPlatnosci"));
        if (c.termDays) {
            EXPECT_EQ(r.One("//fa:TerminPlatnosci/fa:TerminOpis/fa:Ilosc"), c.termDays);
            EXPECT_EQ(r.One("//fa:TerminPlatnosci/fa:TerminOpis/fa:Jednostka"), "dni");
        } else {
            EXPECT_FALSE(r.Has("//fa:TerminOpis"));
        }
    }
}

} // namespace
