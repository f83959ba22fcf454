// The guide "Jak korzystać z programu": opened from the invoice window's "Pomoc" menu, it shows
// the text installed beside the desktop entry, and every label it quotes is one the program
// shows: a button, a menu item, a menu of the windows it speaks of.
#include "tests/windows/KalmenoRun.h"

#include "platform/BListView.h"
#include "tests/support/SampleInvoice.h"
#include "windows/PomocWnd.h"

#include <fstream>
#include <set>

namespace {

class PomocWndTest : public ::testing::Test {
protected:
    BWindow* OpenFromLauncher(const char* button, const char* title) {
        if (!harness::Click(harness::FindView(program.Launcher(), button)) || !harness::WaitIdle())
            return nullptr;
        return harness::FindWindow(title);
    }

    void Collect(BWindow* window, std::set<std::string>& labels) {
        ASSERT_NE(window, nullptr);
        for (const std::string& label : harness::ButtonLabels(window))
            labels.insert(label);
        for (const char* menu : {"Plik", "Drukuj", "Opcje", "Pomoc"}) {
            const std::vector<std::string> items = harness::MenuLabels(window, menu);
            if (!items.empty())
                labels.insert(menu);
            labels.insert(items.begin(), items.end());
        }
    }

    ScratchWorkingDirectory directory;
    KalmenoRun program;
};

TEST_F(PomocWndTest, TheGuideOpensFromThePomocMenuAndShowsTheInstalledText) {
    ASSERT_TRUE(harness::Click(harness::FindView(program.Launcher(), "nowafaktura")));
    ASSERT_TRUE(harness::WaitIdle());
    BWindow* invoice = harness::FindWindow("Faktura");
    ASSERT_NE(invoice, nullptr);
    EXPECT_EQ(harness::MenuLabels(invoice, "Pomoc"),
              (std::vector<std::string>{"O programie", "Jak korzystać z programu"}));
    ASSERT_TRUE(harness::PickMenuItem(invoice, {"Pomoc", "Jak korzystać z programu"}));
    ASSERT_TRUE(harness::WaitIdle());
    auto* guide = dynamic_cast<PomocWnd*>(harness::FindWindow("Jak korzystać z programu"));
    ASSERT_NE(guide, nullptr);
    const std::vector<std::string> lines = harness::ListTexts(guide->lista);
    ASSERT_GT(lines.size(), 20u);
    EXPECT_EQ(lines.front(), "Jak korzystać z programu Kalmeno");
    bool heading = false;
    for (const std::string& line : lines)
        heading = heading || line == "Kopia zapasowa";
    EXPECT_TRUE(heading) << "headings stand as lines of their own";

    std::ifstream installed(KALMENO_SOURCE_DIR "/resources/pomoc.txt");
    const std::string text((std::istreambuf_iterator<char>(installed)), {});
    EXPECT_EQ(text, PomocWnd::Text()) << "the program shows the file that is installed";
}

TEST_F(PomocWndTest, EveryLabelTheGuideQuotesIsShownByTheProgram) {
    std::set<std::string> labels;
    Collect(program.Launcher(), labels);
    // An invoice in the archive, opened from it: the menus of an archived invoice.
    Faktura f;
    FillSampleInvoice(f);
    ASSERT_TRUE(f.SaveSelf());
    BWindow* archive = OpenFromLauncher("archiwum", "Archiwum faktur VAT");
    Collect(archive, labels);
    ASSERT_TRUE(harness::ClickListRow(harness::Find<BListView>(archive, "lista"), 0, 2));
    ASSERT_TRUE(harness::WaitIdle());
    BWindow* invoice = harness::FindWindow("Faktura");
    Collect(invoice, labels);
    ASSERT_TRUE(harness::PickMenuItem(invoice, {"Plik", "Korekta…"}));
    ASSERT_TRUE(harness::WaitIdle());
    for (BWindow* window : harness::Windows())
        if (window->Title() == "Faktura korygująca")
            Collect(window, labels);
    Collect(OpenFromLauncher("towary", "Towary/Usługi"), labels);
    Collect(OpenFromLauncher("zestawienie", "Zestawienie sprzedaży"), labels);
    Collect(OpenFromLauncher("kopia", "Kopia zapasowa"), labels);

    const std::vector<std::string> quoted = PomocWnd::QuotedLabels();
    ASSERT_GT(quoted.size(), 20u);
    for (const std::string& label : quoted)
        EXPECT_TRUE(labels.count(label))
            << "the guide quotes „" << label << "”, which no window shows";
}

} // namespace
