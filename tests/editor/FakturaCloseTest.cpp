// Nothing typed is lost: the field being typed in counts for every command that reads the
// form, closing a window with changes not saved asks first, a form never saved gives its
// number back, and a damaged archived invoice is kept before anything is written over it.

#include "tests/editor/EditorRun.h"

#include "platform/BAlert.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr const char* kQuestionButtons[] = {"Anuluj", "Nie zapisuj", "Zapisz"};

class FakturaCloseTest : public EditorTest {
protected:
    static ConfigValues Numbered(unsigned next) {
        ConfigValues v;
        v.fNum = next;
        return v;
    }

    // The question about changes not saved, if it is up.
    static BAlert* Question() { return harness::FindAlert("Kalmeno"); }

    int ConfiguredNumber() {
        DataGuard guard(App()->dataLock);
        return App()->config.fNum;
    }

    static int NumberOnDisk() {
        KLConfig onDisk;
        EXPECT_TRUE(onDisk.LoadFromFile(".kalmeno/config.dat"));
        return onDisk.fNum;
    }

    static std::vector<std::string> ArchiveNames() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(".kalmeno/archiwum"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Typed into a field and not confirmed with Enter or Tab: every menu command that reads the
// form takes it in first, so the archive file, the pattern and the question on closing see
// what the screen shows.
TEST_F(FakturaCloseTest, TextTypedButNotConfirmedCountsForEveryCommandThatReadsTheForm) {
    Start(Numbered(3));
    const std::string path = ArchiveFileOf(NumberText(3));
    const struct {
        std::vector<std::string> menu;
        const char* dialog; // a window the command opens after saving, closed again
    } saving[] = {
        {{"Plik", "Zapisz"}, nullptr},
        {{"Drukuj", "Tylko zapisz"}, nullptr},
        {{"Drukuj", "Oryginał"}, "Ustawienia strony"},
        {{"Drukuj", "Kopia"}, "Ustawienia strony"},
        {{"Drukuj", "Duplikat"}, "Ustawienia strony"},
        {{"Plik", "Eksport do KSeF (XML)…"}, "Eksport do KSeF"},
    };
    FakturaWnd* window = NewInvoice();
    FakturaView* form = window->form;
    ASSERT_TRUE(harness::Click(form->addStuffButton));
    harness::WaitIdle();
    int n = 0;
    for (const auto& command : saving) {
        SCOPED_TRACE(command.menu.back());
        const std::string buyer = "Nabywca " + std::to_string(++n);
        const std::string price = std::to_string(n) + ",50";
        // A header field, then a line's field, each left unconfirmed in turn.
        BTextControl* typed = n % 2 ? form->nabywcaNazwa : form->rows[0]->cenaNetto;
        if (n % 2) {
            Retype(form->rows[0]->cenaNetto, price);
            Retype(form->nabywcaNazwa, buyer, false);
        } else {
            Retype(form->nabywcaNazwa, buyer);
            Retype(form->rows[0]->cenaNetto, price, false);
        }
        ASSERT_EQ(harness::Focus(window), typed);
        ASSERT_TRUE(harness::PickMenuItem(window, command.menu));
        ASSERT_TRUE(harness::WaitIdle());
        if (command.dialog != nullptr) {
            BWindow* dialog = harness::FindWindow(command.dialog);
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(harness::CloseBox(dialog));
            ASSERT_TRUE(harness::WaitIdle());
        }
        const std::string file = ReadFile(path);
        EXPECT_NE(file.find(Item("oNaz", buyer)), std::string::npos);
        EXPECT_NE(file.find(Item("tCen", price)), std::string::npos);
        EXPECT_FALSE(form->HasUnsavedChanges());
    }

    // "Zachowaj jako wzór" takes the seller's name being typed.
    Retype(form->sprzedawcaNazwa, "Hurtownia Żółw", false);
    ASSERT_TRUE(harness::PickMenuItem(window, {"Opcje", "Zachowaj jako wzór"}));
    ASSERT_TRUE(harness::WaitIdle());
    {
        DataGuard guard(App()->dataLock);
        EXPECT_STREQ(App()->config.sNaz.data, "Hurtownia Żółw");
    }

    // "Zamknij" sees the change being typed and asks.
    Retype(form->nabywcaAdres, "ul. Krótka 1", false);
    ASSERT_TRUE(harness::PickMenuItem(window, {"Plik", "Zamknij"}));
    ASSERT_TRUE(harness::WaitIdle());
    BAlert* question = Question();
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(harness::PressButton(question, "Zapisz"));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_TRUE(InvoiceWindows().empty());
    EXPECT_NE(ReadFile(path).find(Item("oAdr", "ul. Krótka 1")), std::string::npos);
}

// The close box and "Zamknij" of a window with changes not saved ask: "Anuluj" (Escape, or the
// question's own close box) keeps it open and writes nothing, "Nie zapisuj" closes it without
// writing, "Zapisz" (Enter) saves and closes. A window without changes, also one saved just
// before, closes without a question.
TEST_F(FakturaCloseTest, ClosingWithChangesNotSavedAsksAndEachAnswerDoesWhatItSays) {
    Start(Numbered(1));
    const struct {
        const char* how;
        bool (*close)(FakturaWnd*);
    } paths[] = {
        {"close box", [](FakturaWnd* w) { return harness::CloseBox(w); }},
        {"Zamknij",
         [](FakturaWnd* w) {
             return harness::PickMenuItem(w, {"Plik", "Zamknij"});
         }},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.how);
        FakturaWnd* untouched = NewInvoice();
        ASSERT_TRUE(path.close(untouched));
        ASSERT_TRUE(harness::WaitIdle());
        EXPECT_EQ(Question(), nullptr);
        EXPECT_TRUE(InvoiceWindows().empty());

        FakturaWnd* window = NewInvoice();
        const std::string number = window->form->invoice.number.data;
        const std::string file = ArchiveFileOf(number);
        Retype(window->form->nabywcaNazwa, "Firma Nowak");
        const struct {
            const char* answer; // a button's label; "Escape" and "x" answer by key and close box
            bool closes;
            bool saves;
        } answers[] = {
            {"Escape", false, false},
            {"x", false, false},
            {"Anuluj", false, false},
            {"Nie zapisuj", true, false},
        };
        for (const auto& a : answers) {
            SCOPED_TRACE(a.answer);
            ASSERT_TRUE(path.close(window));
            ASSERT_TRUE(harness::WaitIdle());
            BAlert* question = Question();
            ASSERT_NE(question, nullptr);
            EXPECT_EQ(
                harness::ButtonLabels(question),
                std::vector<std::string>(std::begin(kQuestionButtons), std::end(kQuestionButtons)));
            EXPECT_EQ(harness::AlertText(question),
                      "Faktura nr " + number +
                          " ma zmiany, które nie zostały zapisane. Zapisać je przed zamknięciem "
                          "okna?");
            if (std::string(a.answer) == "Escape")
                ASSERT_TRUE(harness::PressKey(question, harness::key::Escape));
            else if (std::string(a.answer) == "x")
                ASSERT_TRUE(harness::CloseBox(question));
            else
                ASSERT_TRUE(harness::PressButton(question, a.answer));
            ASSERT_TRUE(harness::WaitIdle());
            EXPECT_EQ(Question(), nullptr);
            EXPECT_EQ(InvoiceWindows().size(), a.closes ? 0u : 1u);
            EXPECT_EQ(std::filesystem::exists(file), a.saves);
        }

        // Enter saves and closes; a window saved just before closes without asking.
        FakturaWnd* saved = NewInvoice();
        Retype(saved->form->nabywcaNazwa, "Firma Kowalski");
        ASSERT_TRUE(harness::PickMenuItem(saved, {"Plik", "Zapisz"}));
        ASSERT_TRUE(harness::WaitIdle());
        ASSERT_TRUE(path.close(saved));
        ASSERT_TRUE(harness::WaitIdle());
        EXPECT_EQ(Question(), nullptr);
        EXPECT_TRUE(InvoiceWindows().empty());

        FakturaWnd* entered = NewInvoice();
        const std::string enteredFile = ArchiveFileOf(entered->form->invoice.number.data);
        Retype(entered->form->nabywcaNazwa, "Firma Zielińska");
        ASSERT_TRUE(path.close(entered));
        ASSERT_TRUE(harness::WaitIdle());
        ASSERT_NE(Question(), nullptr);
        ASSERT_TRUE(harness::Enter(Question()));
        ASSERT_TRUE(harness::WaitIdle());
        EXPECT_TRUE(InvoiceWindows().empty());
        EXPECT_NE(ReadFile(enteredFile).find(Item("oNaz", "Firma Zielińska")), std::string::npos);
        std::filesystem::remove_all(".kalmeno/archiwum");
        std::filesystem::create_directories(".kalmeno/archiwum");
    }
}

// "Wyjście" asks the invoice windows with changes one after the other, in the order they were
// opened; "Anuluj" keeps the program running with every window not yet closed, and a later
// "Wyjście" asks again. An archived invoice opened and not changed asks nothing.
TEST_F(FakturaCloseTest, WyjscieAsksEachInvoiceWindowWithChangesInTurn) {
    Start(Numbered(1));
    FakturaWnd* first = NewInvoice();
    FakturaWnd* plain = NewInvoice();
    FakturaWnd* second = NewInvoice();
    ASSERT_TRUE(first && plain && second);
    Retype(first->form->nabywcaNazwa, "Pierwszy");
    Retype(second->form->nabywcaNazwa, "Drugi", false);
    BView* wyjscie = harness::FindView(program->Launcher(), "wyjscie");

    ASSERT_TRUE(harness::Click(wyjscie));
    ASSERT_TRUE(harness::WaitIdle());
    ASSERT_NE(Question(), nullptr);
    EXPECT_NE(harness::AlertText(Question()).find(NumberText(1)), std::string::npos);
    ASSERT_TRUE(harness::PressKey(Question(), harness::key::Escape));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(Question(), nullptr);
    EXPECT_EQ(InvoiceWindows().size(), 3u) << "the round stopped at the first window";
    ASSERT_NE(program->Launcher(), nullptr);

    // "Nie zapisuj" by keyboard: Tab goes to the first button, Tab again to the second.
    ASSERT_TRUE(harness::Click(wyjscie));
    ASSERT_TRUE(harness::WaitIdle());
    ASSERT_NE(Question(), nullptr);
    ASSERT_TRUE(harness::Tab(Question()));
    ASSERT_TRUE(harness::Tab(Question()));
    ASSERT_TRUE(harness::PressKey(Question(), ' '));
    ASSERT_TRUE(harness::WaitIdle());
    // The window without changes closed without a question; the one typed into asks next.
    EXPECT_EQ(InvoiceWindows(), std::vector<FakturaWnd*>{second});
    ASSERT_NE(Question(), nullptr);
    EXPECT_NE(harness::AlertText(Question()).find(NumberText(3)), std::string::npos);
    ASSERT_TRUE(harness::Enter(Question()));
    program->WaitEnded();
    EXPECT_EQ(ArchiveNames(), std::vector<std::string>{
                                  std::filesystem::path(ArchiveFileOf(NumberText(3))).filename()});
    KLConfig onDisk;
    ASSERT_TRUE(onDisk.LoadFromFile(".kalmeno/config.dat"));
    EXPECT_EQ(onDisk.fNum, 4) << "3 was saved; 1 and 2 stay used up, 3 was taken after them";
}

// A form that closes without ever having been saved gives its number back when nobody has
// taken one since, and the configuration file holds it again at once; otherwise the number
// stays used up, so no number is ever handed out twice.
TEST_F(FakturaCloseTest, ANeverSavedFormGivesItsNumberBackOnlyWhenNoLaterNumberWasTaken) {
    Start(Numbered(7));
    FakturaWnd* seven = NewInvoice();
    ASSERT_EQ(seven->form->invoice.number, KLString(NumberText(7).c_str()));
    ASSERT_TRUE(harness::PickMenuItem(seven, {"Plik", "Zamknij"}));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(ConfiguredNumber(), 7);
    EXPECT_EQ(NumberOnDisk(), 7) << "written at once";

    // Taken again, then a later one: closing the earlier one leaves a gap, the later one not.
    FakturaWnd* again = NewInvoice();
    FakturaWnd* eight = NewInvoice();
    EXPECT_EQ(again->form->invoice.number, KLString(NumberText(7).c_str()));
    EXPECT_EQ(eight->form->invoice.number, KLString(NumberText(8).c_str()));
    ASSERT_TRUE(harness::CloseBox(again));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(ConfiguredNumber(), 9);
    // Changes given up ("Nie zapisuj") still leave the form never saved.
    Retype(eight->form->nabywcaNazwa, "Firma");
    ASSERT_TRUE(harness::CloseBox(eight));
    ASSERT_TRUE(harness::WaitIdle());
    ASSERT_TRUE(harness::PressButton(Question(), "Nie zapisuj"));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(ConfiguredNumber(), 8);
    EXPECT_EQ(NumberOnDisk(), 8);

    // A saved form keeps its number.
    FakturaWnd* saved = NewInvoice();
    ASSERT_TRUE(harness::PickMenuItem(saved, {"Plik", "Zapisz"}));
    ASSERT_TRUE(harness::WaitIdle());
    ASSERT_TRUE(harness::CloseBox(saved));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(ConfiguredNumber(), 9);

    // The counter changed meanwhile (the configuration dialog): the number stays used up.
    FakturaWnd* nine = NewInvoice();
    {
        DataGuard guard(App()->dataLock);
        App()->config.fNum = 20;
    }
    ASSERT_TRUE(harness::CloseBox(nine));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(ConfiguredNumber(), 20);

    // An invoice archived under that number by another form: the number stays used up.
    FakturaWnd* other = NewInvoice();
    FakturaWnd* last = NewInvoice();
    ASSERT_EQ(last->form->invoice.number, KLString(NumberText(21).c_str()));
    Retype(other->form->fakturaNr, NumberText(21));
    ASSERT_TRUE(harness::PickMenuItem(other, {"Plik", "Zapisz"}));
    ASSERT_TRUE(harness::WaitIdle());
    ASSERT_TRUE(harness::CloseBox(other));
    ASSERT_TRUE(harness::WaitIdle());
    ASSERT_TRUE(harness::CloseBox(last));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(ConfiguredNumber(), 22);

    // The counter set back by hand, and the same number taken by another form: the counter
    // stands where the first form left it, but its number is held by the second.
    FakturaWnd* first = NewInvoice();
    {
        DataGuard guard(App()->dataLock);
        App()->config.fNum = 22;
    }
    FakturaWnd* second = NewInvoice();
    EXPECT_EQ(second->form->invoice.number, first->form->invoice.number);
    ASSERT_TRUE(harness::CloseBox(first));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(ConfiguredNumber(), 23) << "22 is still held by the second form";
}

// A damaged invoice file (an unknown item before the line count) opens with what could be
// read and says so; before the form first writes over it, the original is kept beside it,
// byte for byte, under the name the damaged data files get.
TEST_F(FakturaCloseTest, ADamagedArchivedInvoiceIsToldAndKeptBeforeItIsWrittenOver) {
    InvoiceTexts f{"00003/2026",
                   "Kraków",
                   "05.03.2026",
                   "05.03.2026",
                   "Gotówka",
                   {"Sprzedawca", "", "", "", "", "", ""},
                   {"Nabywca", "", "", "", "", "", ""},
                   {{"Papier A4", "12,50", "ryza", "23", "3,00", "0,00"}}};
    std::string good = InvoiceFile(f);
    const std::string intactPath = ArchiveFileOf("00004/2026");
    f.number = "00004/2026";
    std::filesystem::create_directories(".kalmeno/archiwum");
    WriteFile(intactPath, InvoiceFile(f));
    // An item the reader does not know, put before "fIlT": the lines after it are not read.
    const size_t count = good.find("fIlT");
    std::string damaged = good.substr(0, count) + Item("fXyz", "obce") + good.substr(count);
    const unsigned body = unsigned(damaged.size() - 12);
    damaged.replace(8, 4, Word(body));
    const std::string path = ArchiveFileOf("00003/2026");
    WriteFile(path, damaged);
    Start();

    FakturaWnd* intact = OpenArchived(intactPath);
    EXPECT_EQ(harness::FindAlert("Kalmeno"), nullptr) << "a whole file opens without a word";
    ASSERT_TRUE(harness::CloseBox(intact));
    ASSERT_TRUE(harness::WaitIdle());

    FakturaWnd* window = OpenArchived(path);
    BAlert* alert = harness::FindAlert("Kalmeno");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(harness::AlertText(alert),
              "Plik fvat_00003_2026.fvt jest uszkodzony: pokazano to, co dało się odczytać.");
    ASSERT_TRUE(harness::PressButton(alert, "OK"));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(window->form->invoice.lineCount, 0) << "the line after the unknown item is lost";
    EXPECT_EQ(ReadFile(path), damaged) << "opening writes nothing";

    ASSERT_TRUE(harness::PickMenuItem(window, {"Plik", "Zapisz"}));
    ASSERT_TRUE(harness::WaitIdle());
    std::vector<std::string> names = ArchiveNames();
    ASSERT_EQ(names.size(), 3u);
    // "fvat_00003_2026.fvt.uszkodzony-" and the moment, YYYYMMDD-HHMMSS.
    const std::string prefix = "fvat_00003_2026.fvt.uszkodzony-";
    const std::string stamp = names[1].substr(std::min(prefix.size(), names[1].size()));
    EXPECT_EQ(names[1].rfind(prefix, 0), 0u) << names[1];
    EXPECT_EQ(stamp.size(), 15u) << names[1];
    for (size_t i = 0; i < stamp.size(); ++i)
        EXPECT_TRUE(i == 8 ? stamp[i] == '-' : std::isdigit(static_cast<unsigned char>(stamp[i])))
            << names[1];
    EXPECT_EQ(ReadFile(".kalmeno/archiwum/" + names[1]), damaged);
    EXPECT_NE(ReadFile(path), damaged) << "the form's invoice stands in its place";
    Faktura reread;
    EXPECT_TRUE(reread.LoadFromFile(path.c_str()));

    // Written over once, the file is whole: a further save keeps no further copy.
    ASSERT_TRUE(harness::PickMenuItem(window, {"Drukuj", "Tylko zapisz"}));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(ArchiveNames().size(), 3u);
}

} // namespace
