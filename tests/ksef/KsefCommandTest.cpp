#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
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
InProcess RunInProcess(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    InProcess result;
    std::FILE* sink = std::tmpfile();
    result.status = KsefCommand(int(argv.size()), argv.data(), sink);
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
Program RunProgram(const std::filesystem::path& dir, const std::vector<std::string>& arguments) {
    std::vector<std::string> args = {KALMENO_BINARY};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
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
    std::filesystem::remove(errorsFile);
    return result;
}

void SaveInvoice(const std::string& path, void (*change)(Faktura&)) {
    Faktura f;
    FillExportableInvoice(f);
    if (change)
        change(f);
    ASSERT_TRUE(f.SaveToFile(path.c_str()));
}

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
    WriteBytes(dir.File("bad.xml"), "earlier export");
    const Program result = RunProgram(dir.path, {"--ksef", "bad.fvt", "bad.xml"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "NIP sprzedawcy 123-456-78-90: błędna cyfra kontrolna\n"
                             "Pozycja 2: stawka VAT 'x' nie ma odpowiednika w KSeF\n");
    EXPECT_EQ(ReadBytes(dir.File("bad.xml")), "earlier export");
    EXPECT_FALSE(std::filesystem::exists(dir.path / ".kalmeno"));
    EXPECT_EQ(dir.CountEntries(), 2);
}

} // namespace
