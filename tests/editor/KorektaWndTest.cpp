// The correction window in the real program: reached from an invoice opened from the archive,
// its number series, its refusals, saving, a second correction and reopening from the archive.

#include "tests/editor/EditorRun.h"

#include "core/KLConfig.h"
#include "editor/KorektaView.h"
#include "editor/KorektaWnd.h"
#include "invoice/Korekta.h"
#include "platform/BAlert.h"
#include "platform/BCheckBox.h"

namespace {

// Each test gets an archive with one invoice file and a started program. Correct() opens that
// invoice and picks the menu command; Save() and AnswerAlert() then play the user, and the static
// helpers let a test check what reached the disk.
class KorektaWndTest : public EditorTest {
protected:
    // The invoice of every test, archived: 12,50 x 3 at 23 % and 100 x 2 at 8 %.
    static InvoiceTexts Original() {
        // Gross, used by the amounts expected below: 37,50 + 8,63 VAT (8,625 rounded) = 46,13 and
        // 200,00 + 16,00 = 216,00, together 262,13.
        return {"00012/2026",
                "Kraków",
                "05.01.2026",
                "05.01.2026",
                "Gotówka",
                {"Sprzedawca Sp. z o.o.", "ul. Długa 1", "31-000", "Kraków", "6770065406", "", ""},
                {"Hurtownia Nowak", "ul. Krótka 2", "00-950", "Warszawa", "5260250274", "", ""},
                {{"Papier", "12,50", "szt.", "23", "3,00", "0,00"},
                 {"Usługa", "100,00", "godz.", "8", "2,00", "0,00"}}};
    }

    // The file name carries the invoice number of Original() with the slash as an underscore; the
    // two have to be changed together.
    static constexpr const char* kOriginalPath = ".kalmeno/archiwum/fvat_00012_2026.fvt";

    std::vector<KorektaWnd*> CorrectionWindows() {
        std::vector<KorektaWnd*> found;
        for (BWindow* window : harness::Windows())
            if (auto* k = dynamic_cast<KorektaWnd*>(window))
                found.push_back(k);
        return found;
    }

    // The archived invoice opened, then "Korekta…" in its "Plik" menu.
    KorektaWnd* Correct() {
        FakturaWnd* invoice = OpenArchived(kOriginalPath);
        if (invoice == nullptr)
            return nullptr;
        // The count is compared so that a refused correction gives nullptr and not a window opened
        // earlier: with one already open, only a second one counts as the result.
        const size_t before = CorrectionWindows().size();
        EXPECT_TRUE(harness::PickMenuItem(invoice, {"Plik", "Korekta…"}));
        harness::WaitIdle();
        std::vector<KorektaWnd*> windows = CorrectionWindows();
        return windows.size() > before ? windows.back() : nullptr;
    }

    // Answers the alert titled `title`; its text, or "" when there was none.
    std::string AnswerAlert(const char* title = "Korekta") {
        // The alert is opened by the program's own threads, so looking before they settle could
        // miss it and report no refusal.
        harness::WaitIdle();
        BAlert* alert = harness::FindAlert(title);
        if (alert == nullptr)
            return "";
        // Read before the button is pressed, because OK closes the alert and the pointer is no use
        // after that.
        const std::string text = harness::AlertText(alert);
        EXPECT_TRUE(harness::PressButton(alert, "OK"));
        harness::WaitIdle();
        return text;
    }

    // Loads the file into a fresh KLConfig, so it sees what was written to disk and not what the
    // program holds in memory. kNum is the next number to be given out, not the last one used.
    static int NextCorrectionNumberOnDisk() {
        KLConfig config;
        config.LoadFromFile(".kalmeno/config.dat");
        return config.kNum;
    }

    // Number 1 gives fkor_KOR_00001_ followed by the year: the number KOR/00001/year with
    // underscores for slashes.
    static std::string CorrectionFile(int number) {
        char name[64];
        std::snprintf(name, sizeof name, ".kalmeno/archiwum/fkor_KOR_%05i_%04i.fkr", number,
                      ThisYear());
        return name;
    }

    // Returns with any alert still open, for AnswerAlert to deal with. A failed ASSERT_TRUE leaves
    // only this helper, and the calling test goes on.
    void Save(KorektaWnd* window) {
        ASSERT_TRUE(harness::PickMenuItem(window, {"Plik", "Zapisz"}));
        harness::WaitIdle();
    }

    void SetUp() override {
        std::filesystem::create_directories(".kalmeno/archiwum");
        WriteFile(kOriginalPath, InvoiceFile(Original()));
        Start();
    }
};

TEST_F(KorektaWndTest, OfferedOnlyForAnInvoiceFromTheArchiveAfterThePresentItems) {
    FakturaWnd* fresh = NewInvoice();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(harness::MenuLabels(fresh, "Plik"),
              (std::vector<std::string>{"Nowa faktura", "Zapisz", "Zamknij",
                                        "Eksport do KSeF (XML)…", "Wyślij do KSeF"}));
    FakturaWnd* archived = OpenArchived(kOriginalPath);
    ASSERT_NE(archived, nullptr);
    EXPECT_EQ(harness::MenuLabels(archived, "Plik"),
              (std::vector<std::string>{"Nowa faktura", "Zapisz", "Zamknij",
                                        "Eksport do KSeF (XML)…", "Korekta…", "Wyślij do KSeF"}));
}

TEST_F(KorektaWndTest, OpensWithTheReferenceBothSidesAndANumberWrittenAtOnce) {
    KorektaWnd* window = Correct();
    ASSERT_NE(window, nullptr);
    KorektaView* form = window->form;
    const std::string number = "KOR/00001/" + std::to_string(ThisYear());
    EXPECT_EQ(harness::Text(form->numer), number);
    EXPECT_EQ(harness::Text(form->dataWystawienia), Today());
    // The next number is in the configuration file before anything is saved.
    EXPECT_EQ(NextCorrectionNumberOnDisk(), 2);
    EXPECT_STREQ(form->korekta->originalNumber.data, "00012/2026");
    EXPECT_STREQ(form->korekta->originalIssueDate.data, "05.01.2026");
    EXPECT_EQ(harness::Text(form->nabywca[0]), "Hurtownia Nowak");
    // The parties can be corrected, their NIPs cannot.
    EXPECT_TRUE(harness::Enabled(form->nabywca[0]));
    // Index 4 is the fifth party field in Original(), the NIP; index 0 is the name.
    EXPECT_FALSE(harness::Enabled(form->nabywca[4]));
    EXPECT_FALSE(harness::Enabled(form->sprzedawca[4]));
    EXPECT_EQ(harness::Text(form->nabywca[4]), "5260250274");
    // Before: drawn; after: the invoice form's rows, editable.
    EXPECT_EQ(form->korekta->przed.lineCount, 2);
    ASSERT_NE(form->rows[1], nullptr);
    // Rows past the last line are null, so this checks that there are exactly two.
    EXPECT_EQ(form->rows[2], nullptr);
    EXPECT_EQ(harness::Text(form->rows[1]->nazwa), "Usługa");
    EXPECT_TRUE(harness::Enabled(form->rows[1]->ilosc));
    // "z datą korekty" is the usual kind of effect.
    EXPECT_EQ(harness::Value(form->skutek[1]), 1);
    EXPECT_EQ(harness::Value(form->skutek[0]), 0);
    EXPECT_EQ(form->korekta->effect, Korekta::ZDataKorekty);
}

// Each step clears the refusal before it and nothing more, so the next save runs into the next
// check. The order of the steps therefore follows the order in which the program checks.
TEST_F(KorektaWndTest, RefusalsSayWhatToDoAndWriteNothing) {
    const std::string original = ReadFile(kOriginalPath);
    KorektaWnd* window = Correct();
    ASSERT_NE(window, nullptr);
    KorektaView* form = window->form;

    Save(window);
    std::string text = AnswerAlert();
    EXPECT_NE(text.find("Przyczyna korekty"), std::string::npos) << text;

    Retype(form->przyczyna, "Zwrot towaru");
    Save(window);
    text = AnswerAlert();
    EXPECT_NE(text.find("niczego nie zmienia"), std::string::npos) << text;

    // Differs from the 23 in the archive, so the correction does change something, but 17 is not a
    // rate the program accepts; rows[0] is position 1 in the message.
    Retype(form->rows[0]->stawkaVat, "17");
    Save(window);
    text = AnswerAlert();
    EXPECT_NE(text.find("stawka VAT „17” w pozycji 1"), std::string::npos) << text;

    Retype(form->rows[0]->stawkaVat, "23");
    ASSERT_TRUE(harness::Click(form->skutek[2]));
    harness::WaitIdle();
    EXPECT_EQ(harness::Value(form->skutek[1]), 0);
    // From 3 to 2: a real change, so that only the effect with another date, chosen without
    // entering one, is left to refuse.
    Retype(form->rows[0]->ilosc, "2");
    Save(window);
    text = AnswerAlert();
    EXPECT_NE(text.find("z inną datą"), std::string::npos) << text;

    // Four refused saves must leave no file under the number the window holds, and the original
    // byte for byte the same.
    EXPECT_FALSE(std::filesystem::exists(CorrectionFile(1)));
    EXPECT_EQ(ReadFile(kOriginalPath), original);
}

TEST_F(KorektaWndTest, SavedCorrectionHoldsBothSidesAndTheOriginalStaysAsItWas) {
    const std::string original = ReadFile(kOriginalPath);
    KorektaWnd* window = Correct();
    ASSERT_NE(window, nullptr);
    KorektaView* form = window->form;
    Retype(form->przyczyna, "Zwrot 1 godz. usługi");
    Retype(form->rows[1]->ilosc, "1");
    Retype(form->nabywca[1], "ul. Nowa 3");
    // An added line: 0,99 x 7 at 5 %.
    ASSERT_TRUE(harness::Click(form->nowaPozycja));
    harness::WaitIdle();
    ASSERT_NE(form->rows[2], nullptr);
    Retype(form->rows[2]->nazwa, "Kabel");
    // 0,99 x 7 = 6,93 net, and 5 % of that is 0,3465, rounded to 0,35: 7,28 gross.
    Retype(form->rows[2]->cenaNetto, "0,99");
    Retype(form->rows[2]->ilosc, "7");
    Retype(form->rows[2]->stawkaVat, "5");
    // -108,00 for the hour of service, +7,28 for the cable.
    EXPECT_EQ(std::string(form->korekta->difference.gross.ToString(false).data), "-100,72");
    Save(window);
    EXPECT_EQ(AnswerAlert(), "");
    ASSERT_TRUE(std::filesystem::exists(CorrectionFile(1)));
    EXPECT_EQ(ReadFile(kOriginalPath), original);

    Korekta saved;
    ASSERT_TRUE(saved.LoadFromFile(CorrectionFile(1).c_str()));
    // Run before the difference is read. The same -100,72 as in the form shows that the lines of
    // both sides came back from the file.
    saved.Calculate();
    EXPECT_STREQ(saved.reason.data, "Zwrot 1 godz. usługi");
    EXPECT_STREQ(saved.po.buyer.address.data, "ul. Nowa 3");
    EXPECT_STREQ(saved.przed.buyer.address.data, "ul. Krótka 2");
    EXPECT_STREQ(saved.po.buyer.idNumber.data, "5260250274");
    EXPECT_EQ(saved.po.lineCount, 3);
    EXPECT_EQ(std::string(saved.difference.gross.ToString(false).data), "-100,72");
    // Closing a saved correction gives no number back.
    EXPECT_TRUE(BMessenger(window).PostMessage(MSG_CLOSE_WINDOW));
    harness::WaitIdle();
    EXPECT_EQ(NextCorrectionNumberOnDisk(), 2);
}

// A number is expected to go back only if it is the last one given out, that is, when it is one
// less than the next number in the configuration.
TEST_F(KorektaWndTest, UnsavedNumberGoesBackOnlyWhileNoLaterOneWasTaken) {
    KorektaWnd* first = Correct();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(NextCorrectionNumberOnDisk(), 2);
    ASSERT_TRUE(harness::CloseBox(first));
    harness::WaitIdle();
    EXPECT_TRUE(CorrectionWindows().empty());
    // Number 1 was the last taken and the next was 2, so closing unsaved sets it back to 1.
    EXPECT_EQ(NextCorrectionNumberOnDisk(), 1);

    KorektaWnd* again = Correct();
    KorektaWnd* later = Correct();
    ASSERT_NE(again, nullptr);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(harness::Text(again->form->numer), "KOR/00001/" + std::to_string(ThisYear()));
    EXPECT_EQ(harness::Text(later->form->numer), "KOR/00002/" + std::to_string(ThisYear()));
    // The earlier one closes unsaved while a later one was taken: its number stays used.
    EXPECT_TRUE(BMessenger(again).PostMessage(MSG_CLOSE_WINDOW));
    harness::WaitIdle();
    // Setting the next number back to 1 here would lead to giving out 2 again while the other
    // window still holds it.
    EXPECT_EQ(NextCorrectionNumberOnDisk(), 3);
    EXPECT_TRUE(BMessenger(later).PostMessage(MSG_CLOSE_WINDOW));
    harness::WaitIdle();
    // 2 was the last taken, so the next falls from 3 to 2; number 1 is left as a gap in the
    // series.
    EXPECT_EQ(NextCorrectionNumberOnDisk(), 2);
}

TEST_F(KorektaWndTest, SecondCorrectionStartsAfterTheFirstAndListsIt) {
    KorektaWnd* window = Correct();
    ASSERT_NE(window, nullptr);
    Retype(window->form->przyczyna, "Zwrot");
    Retype(window->form->rows[1]->ilosc, "1,5");
    Save(window);
    ASSERT_EQ(AnswerAlert(), "");

    // Made from the same original file, but its starting state is what the saved first correction
    // left.
    KorektaWnd* second = Correct();
    ASSERT_NE(second, nullptr);
    KorektaView* form = second->form;
    ASSERT_EQ(form->earlier.size(), 1u);
    EXPECT_STREQ(form->earlier[0].number.data, ("KOR/00001/" + std::to_string(ThisYear())).c_str());
    EXPECT_EQ(form->korekta->sequence, 2);
    EXPECT_EQ(std::string(form->korekta->przed.lines[1]->quantity.ToString(false).data), "1,50");
    EXPECT_EQ(harness::Text(form->rows[1]->ilosc), "1,50");
    // The form says which corrections were made before.
    EXPECT_NE(harness::DrawnBy(form).AllText().find("Wcześniejsze korekty tej faktury: KOR/00001/"),
              std::string::npos);

    // To zero: the state after the first is taken back whole.
    ASSERT_TRUE(harness::Click(form->doZera));
    harness::WaitIdle();
    EXPECT_EQ(form->korekta->po.lineCount, 0);
    EXPECT_EQ(form->rows[0], nullptr);
    // The whole state after the first correction with its sign turned: 46,13 for the paper and
    // 162,00 for the 1,5 hours of service.
    EXPECT_EQ(std::string(form->korekta->difference.gross.ToString(false).data), "-208,13");
    // Drawn without the minus, since the words already say that the money is to be returned.
    EXPECT_TRUE(harness::DrawnBy(form).FindText("Do zwrotu zł: 208,13").has_value());
}

TEST_F(KorektaWndTest, ArchiveReopensACorrectionLockedAndWithoutSave) {
    KorektaWnd* window = Correct();
    ASSERT_NE(window, nullptr);
    Retype(window->form->przyczyna, "Rabat");
    Retype(window->form->rows[0]->rabat, "10");
    Save(window);
    ASSERT_EQ(AnswerAlert(), "");
    EXPECT_TRUE(BMessenger(window).PostMessage(MSG_CLOSE_WINDOW));
    harness::WaitIdle();

    App()->ShowNewWindow(CorrectionFile(1).c_str());
    harness::WaitIdle();
    ASSERT_EQ(CorrectionWindows().size(), 1u);
    KorektaWnd* reopened = CorrectionWindows().front();
    KorektaView* form = reopened->form;
    EXPECT_TRUE(form->locked);
    EXPECT_EQ(harness::Text(form->przyczyna), "Rabat");
    EXPECT_FALSE(harness::Enabled(form->przyczyna));
    EXPECT_FALSE(harness::Enabled(form->rows[0]->rabat));
    EXPECT_FALSE(harness::Enabled(form->doZera));
    EXPECT_EQ(harness::MenuLabels(reopened, "Plik"),
              (std::vector<std::string>{"Eksport do KSeF (XML)…", "Zamknij"}));
    EXPECT_EQ(harness::MenuLabels(reopened, "Drukuj"),
              (std::vector<std::string>{"Oryginał", "Kopia", "Duplikat"}));
    // Nothing was taken from the series for it.
    EXPECT_EQ(NextCorrectionNumberOnDisk(), 2);
}

TEST_F(KorektaWndTest, ADamagedOriginalIsRefusedAndTakesNoNumber) {
    FakturaWnd* invoice = OpenArchived(kOriginalPath);
    ASSERT_NE(invoice, nullptr);
    // The invoice window was opened while the file was whole; cutting nine bytes off afterwards
    // shows that the correction reads the file again and not the data in that window.
    std::string bytes = ReadFile(kOriginalPath);
    WriteFile(kOriginalPath, bytes.substr(0, bytes.size() - 9));
    ASSERT_TRUE(harness::PickMenuItem(invoice, {"Plik", "Korekta…"}));
    const std::string text = AnswerAlert();
    EXPECT_NE(text.find("nie jest poprawnym plikiem faktury"), std::string::npos) << text;
    EXPECT_TRUE(CorrectionWindows().empty());
    // The number is to be taken only after the original has been read, so a refusal leaves the
    // series at 1.
    EXPECT_EQ(NextCorrectionNumberOnDisk(), 1);
}

} // namespace

#include "editor/KsefExportDlg.h"

namespace {

TEST_F(KorektaWndTest, KsefExportOfASavedCorrectionWritesAKorDocument) {
    KorektaWnd* window = Correct();
    ASSERT_NE(window, nullptr);
    Retype(window->form->przyczyna, "Zwrot");
    Retype(window->form->rows[1]->ilosc, "1");
    Save(window);
    ASSERT_EQ(AnswerAlert(), "");
    ASSERT_TRUE(harness::PickMenuItem(window, {"Plik", "Eksport do KSeF (XML)…"}));
    harness::WaitIdle();
    KsefExportDlg* dialog = nullptr;
    for (BWindow* w : harness::Windows())
        if (auto* d = dynamic_cast<KsefExportDlg*>(w))
            dialog = d;
    ASSERT_NE(dialog, nullptr);
    const std::string path = (std::filesystem::current_path() / "kor.xml").string();
    Retype(dialog->plik, path, false);
    ASSERT_TRUE(harness::PressButton(dialog, "Zapisz"));
    harness::WaitIdle();
    // The title must be given: alerts of the export do not carry the default "Korekta", and
    // looking for that one would miss them.
    EXPECT_EQ(AnswerAlert("Eksport do KSeF"), "");
    const std::string xml = ReadFile(path);
    EXPECT_NE(xml.find("<RodzajFaktury>KOR</RodzajFaktury>"), std::string::npos) << xml;
    // The number goes into the document as printed, with its slash; the amount below has a decimal
    // point where the form shows a comma.
    EXPECT_NE(xml.find("<NrFaKorygowanej>00012/2026</NrFaKorygowanej>"), std::string::npos);
    // One hour of service at 8 % less: 100,00 and 8,00.
    EXPECT_NE(xml.find("<P_15>-108.00</P_15>"), std::string::npos);
}

} // namespace

#include "ksef/net/KsefStan.h"

namespace {

TEST_F(KorektaWndTest, TheOriginalsKsefNumberIsTakenFromItsStateOnceKsefAcceptedIt) {
    const char* number = "6770065406-20260105-0100A0B1C2D3-4E";
    KsefStan stan;
    stan.state = KsefStanFaktury::Wyslana;
    stan.ksefNumber = number;
    int error = 0;
    // The state is stored by invoice number, so the number here has to match Original() for the
    // correction to find it.
    const std::string path = KsefStan::PathFor(".kalmeno", "00012/2026");
    ASSERT_TRUE(stan.Save(path, error)) << error;
    // Sent, not yet accepted: the correction names no KSeF number.
    KorektaWnd* first = Correct();
    ASSERT_NE(first, nullptr);
    // The state file already holds the number, yet it is left out: what counts is the state, not
    // whether a number is there.
    EXPECT_EQ(first->form->korekta->originalKsefNumber.length, 0);
    stan.state = KsefStanFaktury::Przyjeta;
    ASSERT_TRUE(stan.Save(path, error)) << error;
    KorektaWnd* second = Correct();
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->form->korekta->originalKsefNumber.data, number);
    EXPECT_NE(harness::DrawnBy(second->form).AllText().find(std::string("nr KSeF: ") + number),
              std::string::npos);
}

} // namespace
