// `kalmeno --pdf INVOICE.fvt OUT.pdf [variant]`: the real program, run with no X server,
// writes the very pages printing gives, and on bad input says so in one line and writes
// nothing.
#include "PdfPages.h"
#include "PrintedInvoice.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace {

struct Outcome {
    int status = -1;
    std::string errors;
};

class PdfCommandTest : public ::testing::Test {
protected:
    // Runs the program with no display to reach: an X server it tried to open would fail it.
    Outcome Run(const std::string& arguments) {
        const std::string errors = dir.File("stderr.txt");
        const std::string command = "env -u DISPLAY -u XAUTHORITY '" KALMENO_BINARY "' --pdf " +
                                    arguments + " 2>'" + errors + "' >/dev/null";
        Outcome out;
        const int raw = std::system(command.c_str());
        out.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream in(errors);
        out.errors.assign(std::istreambuf_iterator<char>(in), {});
        return out;
    }

    static std::string Q(const std::string& path) { return "'" + path + "'"; }

    // The words and boxes of every page, to compare two PDFs as a reader sees them.
    static std::string Layout(const std::string& path) {
        std::string all;
        for (const pdf::Word& w : pdf::Words(path))
            all += std::to_string(w.page) + " " + std::to_string(int(w.xMin * 10)) + " " +
                   std::to_string(int(w.yMax * 10)) + " " + w.text + "\n";
        return all;
    }

    std::string Fixture() const { return std::string(KALMENO_TEST_DATA) + "/invoice/small.fvt"; }

    TempDir dir;
};

TEST_F(PdfCommandTest, WritesThePagesPrintingWouldGiveInEachVariant) {
    const std::pair<const char*, int> variants[] = {
        {"", 0}, {"oryginal", 0}, {"oryginał", 0}, {"kopia", 1}, {"duplikat", 2}};
    for (const auto& [word, variant] : variants) {
        SCOPED_TRACE(word);
        const std::string out = dir.File("out.pdf");
        std::filesystem::remove(out);
        const Outcome run = Run(Q(Fixture()) + " " + Q(out) + (*word ? " " + Q(word) : ""));
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");

        Faktura f;
        ASSERT_TRUE(f.LoadFromFile(Fixture().c_str()));
        f.Calculate(true);
        const std::string direct = dir.File("direct.pdf");
        ASSERT_TRUE(printed::ToFile(f, variant, direct));
        EXPECT_EQ(Layout(out), Layout(direct));
        EXPECT_NE(Layout(out), "");
    }
}

TEST_F(PdfCommandTest, LongInvoiceFileGivesAllItsPages) {
    Faktura f;
    printed::FillLines(f, 300, 7);
    const std::string source = dir.File("long.fvt");
    ASSERT_TRUE(f.SaveToFile(source.c_str()));
    const std::string out = dir.File("long.pdf");
    const Outcome run = Run(Q(source) + " " + Q(out) + " duplikat");
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string direct = dir.File("direct.pdf");
    ASSERT_TRUE(printed::ToFile(f, 2, direct));
    EXPECT_GT(pdf::PageCount(out), 1);
    EXPECT_EQ(pdf::PageCount(out), pdf::PageCount(direct));
    EXPECT_EQ(Layout(out), Layout(direct));
}

// Each failure: a non-zero exit, one line of explanation, and the output file as it was
// (here: a file that was there before keeps its bytes; none is created).
TEST_F(PdfCommandTest, BadInputIsToldInOneLineAndNothingIsWritten) {
    std::ifstream good(Fixture(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(good), {}};
    ASSERT_GT(bytes.size(), 40u);
    const std::string truncated = dir.File("truncated.fvt");
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const std::string foreign = dir.File("foreign.fvt");
    std::ofstream(foreign, std::ios::binary) << "not an invoice at all";
    std::filesystem::create_directory(dir.path / "folder.fvt");

    const std::string existing = dir.File("existing.pdf");
    struct Case {
        const char* what;
        std::string arguments;
        std::string out;
    };
    const Case cases[] = {
        {"missing file", Q(dir.File("none.fvt")) + " " + Q(dir.File("a.pdf")), dir.File("a.pdf")},
        {"truncated file", Q(truncated) + " " + Q(existing), existing},
        {"foreign file", Q(foreign) + " " + Q(dir.File("b.pdf")), dir.File("b.pdf")},
        {"a directory", Q(dir.File("folder.fvt")) + " " + Q(existing), existing},
        {"unknown variant", Q(Fixture()) + " " + Q(existing) + " kopiaa", existing},
        {"no output named", Q(Fixture()), dir.File("c.pdf")},
        {"output folder missing", Q(Fixture()) + " " + Q(dir.File("no/such/dir.pdf")),
         dir.File("no/such/dir.pdf")},
        {"too many words", Q(Fixture()) + " " + Q(existing) + " kopia kopia", existing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(existing, std::ios::binary | std::ios::trunc) << "earlier";
        const int entriesBefore = dir.CountEntries();
        const Outcome run = Run(c.arguments);
        EXPECT_NE(run.status, 0);
        ASSERT_FALSE(run.errors.empty());
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
        if (c.out == existing) {
            std::ifstream in(existing, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier");
        } else {
            EXPECT_FALSE(std::filesystem::exists(c.out));
        }
        // No temporary file left behind either (stderr.txt may be new on the first run).
        EXPECT_LE(dir.CountEntries(), entriesBefore + 1);
    }
}

} // namespace
