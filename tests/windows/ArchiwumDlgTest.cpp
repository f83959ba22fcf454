// The archive window of the running program: it lists the archive directory in name order,
// narrows the list by the loose search, marks files that are no sound invoice, and opens the
// selected invoice in a new, locked invoice window.

#include "tests/windows/KalmenoRun.h"

#include "core/CommandCodes.h"
#include "editor/FakturaView.h"
#include "editor/FakturaWnd.h"
#include "platform/BButton.h"
#include "platform/BCheckBox.h"
#include "platform/BListView.h"
#include "platform/BScrollView.h"
#include "platform/BTextControl.h"
#include "tests/support/SampleInvoice.h"
#include "windows/ArchiwumDlg.h"
#include "windows/FakturaItem.h"

#include <dirent.h>
#include <malloc.h>
#include <sys/stat.h>

namespace {

const char* const kTitle = "Archiwum faktur VAT";
const std::string kArchive = ".kalmeno/archiwum/";

// The names of the archive directory in the order of their bytes, hidden ones left out.
std::vector<std::string> NameOrder() {
    std::vector<std::string> names;
    DIR* d = ::opendir(kArchive.c_str());
    while (const dirent* entry = d ? ::readdir(d) : nullptr)
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    if (d)
        ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// An invoice as the invoice window saves it, with its own number, buyer and goods.
void SaveInvoice(const char* number, const char* buyer, const std::vector<const char*>& goods) {
    Faktura f;
    f.number = KLString(number);
    f.placeOfIssue = KLString("Kraków");
    f.issueDate = KLString("05.01.2004");
    f.saleDate = KLString("05.01.2004");
    f.paymentMethod = KLString("Gotówka");
    FillSampleSeller(f.seller);
    f.buyer.name = KLString(buyer);
    for (const char* name : goods)
        f.lines[f.lineCount++] = NewLine(name, "10", "szt.", "22", "2", "0");
    ASSERT_TRUE(f.SaveSelf());
}

// Copies of a saved invoice under other names, written plainly: a saved invoice goes safely to
// the disk, which thousands of fixtures need not wait for.
void WriteCopies(const std::string& file, const std::string& prefix, int count) {
    const std::string bytes = ReadFile(kArchive + file);
    ASSERT_FALSE(bytes.empty());
    for (int i = 0; i < count; ++i)
        WriteFile(kArchive + prefix + std::to_string(i) + ".fvt", bytes);
}

std::string Description(const char* number, const char* buyer, const char* amount) {
    return std::string(number) + "   05.01.2004   Nabywca: " + buyer + ",   kwota zł: " + amount;
}

class ArchiwumDlgTest : public ::testing::Test {
protected:
    // The window as the user opens it: "Archiwum faktur" in the launcher.
    ArchiwumDlg* Open() {
        const int open = Count(kTitle);
        if (!harness::Click(harness::FindView(program.Launcher(), "archiwum")))
            return nullptr;
        harness::WaitIdle();
        return dynamic_cast<ArchiwumDlg*>(harness::FindWindow(kTitle, open));
    }

    static int Count(const char* title) {
        int n = 0;
        while (harness::FindWindow(title, n))
            ++n;
        return n;
    }

    static std::vector<std::string> Listed(ArchiwumDlg* dlg) {
        return harness::ListTexts(dlg->lista);
    }

    // Types the text into the emptied search field and presses "Szukaj".
    static bool Search(ArchiwumDlg* dlg, const std::string& text) {
        BTextControl* field = dlg->szukaj;
        if (!harness::Click(field) || !harness::PressKey(dlg, harness::key::End))
            return false;
        for (size_t i = harness::Text(field).size(); i > 0; --i)
            harness::PressKey(dlg, harness::key::BackSpace);
        return harness::TypeKeys(dlg, text) && harness::Click(harness::FindView(dlg, "szukaj")) &&
               harness::WaitIdle();
    }

    static bool PressOpen(ArchiwumDlg* dlg) {
        return harness::Click(harness::FindView(dlg, "open")) && harness::WaitIdle();
    }

    ScratchWorkingDirectory directory;
    KalmenoRun program;
};

TEST_F(ArchiwumDlgTest, LaidOutAsTheArchiveWindow) {
    ArchiwumDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->Frame(), BRect(100, 100, 500, 525));
    EXPECT_EQ(dlg->Look(), B_TITLED_WINDOW_LOOK);
    EXPECT_EQ(dlg->Feel(), B_NORMAL_WINDOW_FEEL);
    EXPECT_EQ(dlg->Flags(), uint32(B_NOT_ZOOMABLE));
    float minWidth, maxWidth, minHeight, maxHeight;
    dlg->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
    EXPECT_EQ(BRect(minWidth, maxWidth, minHeight, maxHeight), BRect(200, 1024, 200, 1024));

    BView* widoczek = harness::FindView(dlg, "widoczek");
    ASSERT_NE(widoczek, nullptr);
    EXPECT_EQ(widoczek->Frame(), BRect(0, 0, 400, 425));
    EXPECT_EQ(widoczek->ViewColor(), make_color(210, 210, 210));

    EXPECT_EQ(dlg->szukaj, harness::FindView(dlg, "Szukaj"));
    EXPECT_STREQ(dlg->szukaj->Label(), "Przeszukiwanie bazy:");
    EXPECT_EQ(dlg->szukaj->Divider(), 100);
    EXPECT_EQ(harness::Text(dlg->szukaj), "");
    EXPECT_EQ(dlg->szukaj->Message(), nullptr) << "leaving the field searches nothing";
    const struct {
        const char* name;
        const char* label;
        BRect frame;
        uint32 command;
    } buttons[] = {{"szukaj", "Szukaj", BRect(352, 5, 395, 30), MSG_SEARCH},
                   {"open", "Otwórz", BRect(300, 375, 395, 395), MSG_OK},
                   {"ksef", "Wyślij niewysłane", BRect(5, 400, 150, 420), MSG_KSEF_SEND_UNSENT}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        auto* button = harness::Find<BButton>(dlg, b.name);
        ASSERT_NE(button, nullptr);
        EXPECT_STREQ(button->Label(), b.label);
        EXPECT_EQ(button->Frame(), b.frame);
        EXPECT_EQ(button->Command(), b.command);
    }
    EXPECT_EQ(dlg->lista, harness::FindView(dlg, "lista"));
    EXPECT_EQ(dlg->lista->ListType(), B_SINGLE_SELECTION_LIST);
    EXPECT_NE(harness::Find<BScrollView>(dlg, "scroll_list"), nullptr);
    EXPECT_EQ(dlg->nieZamykaj, harness::FindView(dlg, "NieZamykaj"));
    EXPECT_STREQ(dlg->nieZamykaj->Label(), "Nie zamykaj tego okna automatycznie");
    EXPECT_EQ(harness::Value(dlg->nieZamykaj), 0);
}

// An empty archive lists nothing, and "Otwórz" with nothing selected does nothing: the
// window stays for the user to search or choose.
TEST_F(ArchiwumDlgTest, OpenWithNothingSelectedKeepsTheWindow) {
    ArchiwumDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(Listed(dlg).empty());
    ASSERT_TRUE(PressOpen(dlg));
    EXPECT_EQ(harness::FindWindow(kTitle), dlg);
    EXPECT_EQ(Count("Faktura"), 0);

    SaveInvoice("00001/2004", "Alfa", {});
    ASSERT_TRUE(Search(dlg, ""));
    ASSERT_EQ(Listed(dlg).size(), 1u);
    ASSERT_TRUE(PressOpen(dlg)); // a line, but none selected
    EXPECT_EQ(harness::FindWindow(kTitle), dlg);
    EXPECT_EQ(Count("Faktura"), 0);
}

// Enter in the search field searches as "Szukaj" does, also a second time with the same text;
// leaving the field does not. A double click on a line opens it as "Otwórz" does.
TEST_F(ArchiwumDlgTest, EnterSearchesAndADoubleClickOpens) {
    SaveInvoice("00001/2004", "Alfa", {});
    SaveInvoice("00002/2004", "Beta", {});
    ArchiwumDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(Listed(dlg).size(), 2u);
    ASSERT_TRUE(harness::Click(dlg->szukaj) && harness::TypeKeys(dlg, "beta"));
    ASSERT_TRUE(harness::Click(dlg->lista) && harness::WaitIdle());
    EXPECT_EQ(Listed(dlg).size(), 2u) << "leaving the field searched";
    ASSERT_TRUE(harness::Click(dlg->szukaj) && harness::Enter(dlg) && harness::WaitIdle());
    EXPECT_EQ(Listed(dlg), std::vector<std::string>{Description("00002/2004", "Beta", "0,00")});
    SaveInvoice("00003/2004", "Beta", {});
    ASSERT_TRUE(harness::Enter(dlg) && harness::WaitIdle());
    EXPECT_EQ(Listed(dlg).size(), 2u) << "the same text again";

    ASSERT_TRUE(harness::ClickListRow(dlg->lista, 1, 2) && harness::WaitIdle());
    auto* invoice = dynamic_cast<FakturaWnd*>(harness::FindWindow("Faktura"));
    ASSERT_NE(invoice, nullptr);
    EXPECT_EQ(harness::Text(invoice->form->fakturaNr), "00003/2004");
    EXPECT_EQ(harness::FindWindow(kTitle), nullptr) << "closed as after \"Otwórz\"";
}

TEST_F(ArchiwumDlgTest, ListsTheArchiveInDirectoryOrderAndSearchesTheInvoicesOwnTexts) {
    SaveInvoice("00001/2004", "Hurtownia Alfa", {"Papier A4", "Zszywacz"});
    SaveInvoice("00002/2004", "Sklep Beta", {"Toner"});
    SaveInvoice("00003/2004", "Nabywca Gamma", {});
    ArchiwumDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);

    // Every file, one line each, in the order the directory yields them, with its path.
    const std::vector<std::string> names = NameOrder();
    ASSERT_EQ(names.size(), 3u);
    ASSERT_EQ(dlg->lista->CountItems(), 3);
    for (int32 i = 0; i < 3; ++i) {
        auto* item = dynamic_cast<FakturaItem*>(dlg->lista->ItemAt(i));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->path.data, kArchive + names[size_t(i)]);
    }
    const std::vector<std::string> all = Listed(dlg);
    for (const std::string& line : {Description("00001/2004", "Hurtownia Alfa", "48,80"),
                                    Description("00002/2004", "Sklep Beta", "24,40"),
                                    Description("00003/2004", "Nabywca Gamma", "0,00")})
        EXPECT_NE(std::find(all.begin(), all.end(), line), all.end()) << line;

    const struct {
        const char* text;
        std::vector<std::string> lines;
    } searches[] = {
        {"ZSZYWACZ", {Description("00001/2004", "Hurtownia Alfa", "48,80")}}, // one line's goods
        {"nabywca", {Description("00003/2004", "Nabywca Gamma", "0,00")}},    // not the literal
        {"48,80", {}},                                                        // no amounts
        {"", all},
    };
    for (const auto& s : searches) {
        SCOPED_TRACE(s.text);
        ASSERT_TRUE(Search(dlg, s.text));
        EXPECT_EQ(Listed(dlg), s.lines);
    }
}

// An archive of thousands, whose lines are made by several threads: still one line per file,
// each with its own file, in the order the directory yields them.
TEST_F(ArchiwumDlgTest, ThousandsOfLinesInDirectoryOrder) {
    SaveInvoice("00001/2004", "Hurtownia Alfa", {"Papier"});
    WriteCopies("fvat_00001_2004.fvt", "kopia", 9999);
    ArchiwumDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    const std::vector<std::string> names = NameOrder();
    ASSERT_EQ(names.size(), 10000u);
    for (const char* text : {static_cast<const char*>(nullptr), "alfa"}) {
        SCOPED_TRACE(text ? text : "(the window opened)");
        if (text) {
            ASSERT_TRUE(Search(dlg, text));
        }
        ASSERT_EQ(dlg->lista->CountItems(), 10000);
        for (int32 i = 0; i < 10000; ++i) {
            auto* item = dynamic_cast<FakturaItem*>(dlg->lista->ItemAt(i));
            ASSERT_NE(item, nullptr);
            ASSERT_EQ(item->path.data, kArchive + names[size_t(i)]) << i;
            ASSERT_EQ(std::string(item->Text()),
                      Description("00001/2004", "Hurtownia Alfa", "24,40"));
        }
    }
}

TEST_F(ArchiwumDlgTest, InvoicesSavedOrRemovedMeanwhileShowAtTheNextSearch) {
    SaveInvoice("00001/2004", "Alfa", {});
    ArchiwumDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(Listed(dlg).size(), 1u);

    SaveInvoice("00002/2004", "Alfa", {"Toner"});
    ASSERT_TRUE(Search(dlg, "alfa"));
    EXPECT_EQ(Listed(dlg).size(), 2u);
    std::filesystem::remove(kArchive + "fvat_00001_2004.fvt");
    ASSERT_TRUE(Search(dlg, "alfa"));
    EXPECT_EQ(Listed(dlg), std::vector<std::string>{Description("00002/2004", "Alfa", "24,40")});
}

// Whatever else stands in the archive is listed and marked, so that the user sees it is
// there; none of it stops the list from showing.
TEST_F(ArchiwumDlgTest, DamagedAndForeignFilesAreMarked) {
    SaveInvoice("00001/2004", "Alfa", {});
    WriteFile(kArchive + "notatka.txt", "zakupy: papier");
    WriteFile(kArchive + "pusty.fvt", "");
    // An invoice file with an item no invoice has: what was read before it is shown.
    WriteFile(kArchive + "zepsuty.fvt",
              DataFile("FVAT", 2, Item("fNUM", "00009/2004") + Code("zzzz")));
    ASSERT_EQ(::mkfifo((kArchive + "potok").c_str(), 0600), 0);
    std::filesystem::create_directory(kArchive + "katalog");
    ArchiwumDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);

    // Each named by its file, so that the user can tell which one it is; in name order.
    const std::vector<std::string> expected = {Description("00001/2004", "Alfa", "0,00"),
                                               "katalog (plik uszkodzony)",
                                               "notatka.txt (plik uszkodzony)",
                                               "potok (plik uszkodzony)",
                                               "pusty.fvt (plik uszkodzony)",
                                               "zepsuty.fvt (plik uszkodzony)"};
    EXPECT_EQ(Listed(dlg), expected);
    ASSERT_TRUE(Search(dlg, "00009"));
    ASSERT_EQ(Listed(dlg).size(), 1u);

    // Opened, it shows what could be read, locked like every invoice from the archive.
    ASSERT_TRUE(harness::ClickListRow(dlg->lista, 0) && harness::WaitIdle());
    ASSERT_TRUE(PressOpen(dlg));
    auto* invoice = dynamic_cast<FakturaWnd*>(harness::FindWindow("Faktura"));
    ASSERT_NE(invoice, nullptr);
    EXPECT_TRUE(invoice->form->locked);
    EXPECT_EQ(harness::Text(invoice->form->fakturaNr), "00009/2004");
    EXPECT_EQ(harness::Text(invoice->form->nabywcaNazwa), "");
    EXPECT_EQ(invoice->form->invoice.lineCount, 0);
}

// With the box ticked, one invoice after another opens from the same list, each in a new
// invoice window, locked, with the invoice's data.
TEST_F(ArchiwumDlgTest, OpensTheSelectedInvoiceLockedAndStaysOpenWhenTicked) {
    SaveInvoice("00001/2004", "Alfa", {"Papier"});
    SaveInvoice("00002/2004", "Beta", {"Toner", "Kabel"});
    SaveInvoice("00003/2004", "Gamma", {"Tusz", "Koperty", "Teczki"});
    ArchiwumDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(harness::Click(dlg->nieZamykaj) && harness::WaitIdle());
    ASSERT_EQ(harness::Value(dlg->nieZamykaj), 1);

    // The rows in another order than the list's, one of them twice.
    int32 opened = 0;
    for (int32 row : {2, 0, 1, 2}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(harness::ClickListRow(dlg->lista, row) && harness::WaitIdle());
        const std::string path = dynamic_cast<FakturaItem*>(dlg->lista->ItemAt(row))->path.data;
        Faktura expected;
        ASSERT_TRUE(expected.LoadFromFile(path.c_str()));
        ASSERT_TRUE(PressOpen(dlg));
        ASSERT_NE(harness::FindWindow(kTitle), nullptr) << "the ticked box keeps it open";
        auto* invoice = dynamic_cast<FakturaWnd*>(harness::FindWindow("Faktura", opened++));
        ASSERT_NE(invoice, nullptr);
        EXPECT_TRUE(invoice->form->locked);
        EXPECT_EQ(harness::Text(invoice->form->fakturaNr), expected.number.data);
        EXPECT_EQ(harness::Text(invoice->form->nabywcaNazwa), expected.buyer.name.data);
        EXPECT_EQ(invoice->form->invoice.lineCount, expected.lineCount);
        EXPECT_FALSE(harness::Enabled(invoice->form->nabywcaNazwa));
    }

    // Unticked, opening closes the archive window.
    ASSERT_TRUE(harness::Click(dlg->nieZamykaj) && harness::WaitIdle());
    ASSERT_TRUE(harness::ClickListRow(dlg->lista, 0) && harness::WaitIdle());
    ASSERT_TRUE(PressOpen(dlg));
    EXPECT_EQ(harness::FindWindow(kTitle), nullptr);
    EXPECT_EQ(Count("Faktura"), opened + 1);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocator counts the heap itself (their runtime has it; the compiler comes
// without its header).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// A search whose lines the window never took (it asked for a newer one before it came to
// them) is freed once, when the newer one hands its lines over. Made to happen in order: the
// window, not shown yet, has no thread of its own, so its first search finishes with the
// window's "done" waiting unread, and the next search is asked for before it is read.
TEST_F(ArchiwumDlgTest, LinesTheWindowNeverTookAreFreedOnce) {
    SaveInvoice("00001/2004", "Alfa", {"Papier"});
    SaveInvoice("00002/2004", "Beta", {"Toner"});
    auto* dlg = new ArchiwumDlg(); // lists every file on its search thread
    ASSERT_TRUE(harness::WaitIdle());
    dlg->Fill("Beta"); // the first search's lines are now stale
    ASSERT_TRUE(harness::WaitIdle());
    dlg->Show();
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(Listed(dlg), std::vector<std::string>{Description("00002/2004", "Beta", "24,40")});
}

// Heap in use by the whole process, as the allocator in use counts it.
size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// The lines belong to the list: a refilled list frees the lines it held, and a closed window
// frees its list. The heap is compared with what one list of this archive takes, measured
// here: five refills that kept their old lines would hold five lists more.
TEST_F(ArchiwumDlgTest, LinesAreFreedWhenTheListIsRefilledAndWhenTheWindowCloses) {
    SaveInvoice("00001/2004", "Hurtownia Alfa", {"Papier"});
    WriteCopies("fvat_00001_2004.fvt", "kopia", 2999);
    // A first window makes whatever the toolkit keeps for good once windows have been shown.
    ArchiwumDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(harness::CloseBox(dlg) && harness::WaitIdle());

    const size_t before = HeapInUse();
    dlg = Open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(dlg->lista->CountItems(), 3000);
    const size_t open = HeapInUse();
    ASSERT_GT(open, before);
    const size_t list = open - before;

    for (const char* text : {"", "alfa", "2004", "", "hurtownia"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(Search(dlg, text));
        ASSERT_EQ(dlg->lista->CountItems(), 3000);
    }
    const size_t refilled = HeapInUse();
    EXPECT_LT(refilled, open + list) << "one list takes " << list << " bytes";

    ASSERT_TRUE(harness::CloseBox(dlg) && harness::WaitIdle());
    ASSERT_EQ(harness::FindWindow(kTitle), nullptr);
    EXPECT_LT(HeapInUse(), before + list / 2) << "one list takes " << list << " bytes";
}

// Searches asked for one after another, the first one still running when the next comes:
// the list shows the last search's lines only. And a window closed in the middle of a search
// goes, with nothing of its search lingering.
TEST_F(ArchiwumDlgTest, ANewSearchReplacesTheRunningOne) {
    SaveInvoice("00001/2004", "Alfa", {});
    SaveInvoice("00002/2004", "Beta", {});
    WriteCopies("fvat_00001_2004.fvt", "alfa", 399);
    WriteCopies("fvat_00002_2004.fvt", "beta", 199);
    ArchiwumDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(Listed(dlg).size(), 600u);

    const BMessenger window(dlg);
    BMessage search(MSG_SEARCH);
    for (const char* text : {"Beta", "", "Alfa"}) {
        dlg->szukaj->SetText(text);
        ASSERT_TRUE(window.PostMessage(&search));
    }
    harness::WaitIdle();
    const std::vector<std::string> lines = Listed(dlg);
    EXPECT_EQ(lines.size(), 400u);
    for (const std::string& line : lines)
        ASSERT_NE(line.find("Nabywca: Alfa"), std::string::npos) << line;

    ASSERT_TRUE(harness::Click(harness::FindView(dlg, "szukaj")));
    ASSERT_TRUE(harness::CloseBox(dlg));
    harness::WaitIdle();
    EXPECT_EQ(harness::FindWindow(kTitle), nullptr);
}

} // namespace
