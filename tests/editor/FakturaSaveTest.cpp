// Saving an invoice into the archive, the stores it feeds, the pattern for new invoices, and
// what a save must never do: replace another invoice, or fail without telling.

#include "tests/editor/EditorRun.h"

#include "data/KodPocztowy.h"
#include "data/Osoba.h"
#include "data/Towar.h"
#include "platform/BAlert.h"

namespace {

// Fills in an invoice window the way a user would, saves it from the menus, then compares the
// archive file, the stores in memory and the alert texts with what was typed. Config sets the
// starting number and the store switches, Start runs the program with them, FilledInvoice types a
// fixed invoice and Expected states that same invoice as its file holds it, so those two must
// change together. The starting number is 12, which the first new form takes and the next one
// follows with 13. The window handles input on its own, so a test waits for it to go idle before
// reading a result, and it holds dataLock while it looks into the stores or the configuration.
ConfigValues Config(unsigned dTow, unsigned dKon, unsigned dKod) {
    ConfigValues v;
    v.fNum = 12;
    v.texts[0] = "Sprzedawca Sp. z o.o.";
    v.texts[1] = "ul. Długa 1";
    v.texts[2] = "31-000";
    v.texts[3] = "";
    v.texts[7] = "Kraków";
    v.switches[0] = dTow;
    v.switches[1] = dKon;
    v.switches[2] = dKod;
    return v;
}

// FilledInvoice and Expected are two sides of one invoice, and both count on number 12: Expected
// fits the first form opened after Start with a Config, not a later one.
class FakturaSaveTest : public EditorTest {
protected:
    // A new invoice with a buyer and two lines typed in, paid in cash.
    FakturaWnd* FilledInvoice() {
        FakturaWnd* window = NewInvoice();
        FakturaView* form = window->form;
        Retype(form->nabywcaNazwa, "Firma Nowak");
        Retype(form->nabywcaKodPocztowy, "00-950");
        Retype(form->nabywcaMiasto, "Warszawa");
        harness::Click(form->gotowka);
        // Two clicks make two lines. rows[0] and rows[1] exist once the window has handled them,
        // hence the wait before anything is typed into a row.
        harness::Click(form->addStuffButton);
        harness::Click(form->addStuffButton);
        harness::WaitIdle();
        Retype(form->rows[0]->nazwa, "Papier A4");
        // A decimal comma with one digit: the file is expected to hold "12,50". Unit and discount
        // of this line are left alone, so Expected shows their defaults "szt." and "0,00".
        Retype(form->rows[0]->cenaNetto, "12,5");
        Retype(form->rows[0]->stawkaVat, "22");
        Retype(form->rows[0]->ilosc, "3");
        Retype(form->rows[1]->nazwa, "Usługa ksero");
        Retype(form->rows[1]->cenaNetto, "0,30");
        Retype(form->rows[1]->stawkaVat, "zw");
        // Quantity is not typed on this line and stays at its default "1,00"; the discount "-5" is
        // written as "-5,00".
        Retype(form->rows[1]->rabat, "-5");
        return window;
    }

    // States the invoice in its stored form, not as typed: amounts carry two decimals (3 becomes
    // "3,00") and untouched fields carry their defaults. The seller's town is empty because Config
    // leaves texts[3] empty, and both dates are today because a new form fills them so. A test
    // that changes a field takes a copy and alters just that field.
    InvoiceTexts Expected() {
        const std::string today = Today();
        return InvoiceTexts{NumberText(12),
                            "Kraków",
                            today,
                            today,
                            "Gotówka",
                            {"Sprzedawca Sp. z o.o.", "ul. Długa 1", "31-000", "", "", "", ""},
                            {"Firma Nowak", "", "00-950", "Warszawa", "", "", ""},
                            {{"Papier A4", "12,50", "szt.", "22", "3,00", "0,00"},
                             {"Usługa ksero", "0,30", "szt.", "zw", "1,00", "-5,00"}}};
    }

    // Answers the alert the window is waiting on; its text, or "" when there was none.
    std::string AnswerAlert() {
        // The alert appears after the window has handled the menu command. Looked for too early it
        // would be missed, and the "" returned would read as a successful save.
        harness::WaitIdle();
        BAlert* alert = harness::FindAlert("Błąd");
        if (alert == nullptr)
            return "";
        // The text is copied before the button is pressed, since the alert need not outlive the
        // press.
        const std::string text = harness::AlertText(alert);
        EXPECT_TRUE(harness::PressButton(alert, "OK"));
        // Lets the window finish the command that was waiting on the alert, so the caller sees the
        // state after it.
        harness::WaitIdle();
        return text;
    }

    // Lists names in store order, which lets a test check both which entries exist and that new
    // ones are appended. An entry of neither type is skipped. The caller must hold dataLock while
    // this runs.
    static std::vector<std::string> Names(DataBase& store) {
        std::vector<std::string> names;
        for (int i = 0; i < store.count; ++i)
            if (auto* goods = dynamic_cast<Towar*>(store.entries[i]))
                names.push_back(goods->name.data);
            else if (auto* contractor = dynamic_cast<Osoba*>(store.entries[i]))
                names.push_back(contractor->name.data);
        return names;
    }
};

TEST_F(FakturaSaveTest, ZapiszWritesTheInvoiceIntoTheArchiveByteForByte) {
    // With the three store switches at 0, the save has nothing to do but write the archive file.
    Start(Config(0, 0, 0));
    FakturaWnd* window = FilledInvoice();
    const std::string path = ArchiveFileOf(NumberText(12));

    ASSERT_TRUE(harness::PickMenuItem(window, {"Plik", "Zapisz"}));
    harness::WaitIdle();
    EXPECT_EQ(harness::FindAlert("Błąd"), nullptr);
    EXPECT_EQ(ReadFile(path), InvoiceFile(Expected()));

    // "Tylko zapisz" does the same; what is being typed counts too.
    Retype(window->form->rows[1]->ilosc, "4");
    // The last argument leaves the address uncommitted, so the invoice behind the form does not
    // have it yet. It reaches the file because the save reads the fields first.
    Retype(window->form->nabywcaAdres, "ul. Polna 2", false);
    ASSERT_TRUE(harness::PickMenuItem(window, {"Drukuj", "Tylko zapisz"}));
    harness::WaitIdle();
    InvoiceTexts changed = Expected();
    changed.lines[1].quantity = "4,00";
    changed.buyer.address = "ul. Polna 2";
    EXPECT_EQ(ReadFile(path), InvoiceFile(changed));
    // Counts the directory entries. A second file for the second save, or a working file left
    // beside the first, would give 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(".kalmeno/archiwum"),
                            std::filesystem::directory_iterator()),
              1)
        << "saving again leaves one file";
    EXPECT_FALSE(window->form->locked) << "saving does not lock";
}

TEST_F(FakturaSaveTest, SavingFeedsTheStoresAsTheSwitchesSay) {
    struct Case {
        unsigned dTow, dKon, dKod;
    };
    // The third case sets dKod to 2, which must act like 0: the switch counts as on at exactly 1.
    for (const Case& c : {Case{1, 1, 1}, Case{0, 0, 0}, Case{1, 0, 2}, Case{0, 1, 1}}) {
        SCOPED_TRACE("dTow " + std::to_string(c.dTow) + " dKon " + std::to_string(c.dKon) +
                     " dKod " + std::to_string(c.dKod));
        // The program of the previous round is ended before its directory is removed, and the
        // store files are written before Start, which loads them.
        program.reset();
        std::filesystem::remove_all(".kalmeno");
        std::filesystem::create_directories(".kalmeno");
        // The buyer and one of the goods are in the stores already.
        WriteFile(".kalmeno/kontrahenci.dat",
                  StoreFile("DB_K", {ContractorRecord("Firma Nowak", "Radom")}));
        // The stored goods share nothing but the name with the typed line: price 11,00 against
        // 12,50 and unit "ryza" against "szt.". An update of the entry would therefore show.
        WriteFile(".kalmeno/towary.dat",
                  StoreFile("DB_T", {GoodsRecord("Papier A4", "11,00", "ryza", "7")}));
        Start(Config(c.dTow, c.dKon, c.dKod));
        FakturaWnd* window = FilledInvoice();
        ASSERT_TRUE(harness::PickMenuItem(window, {"Plik", "Zapisz"}));
        harness::WaitIdle();

        KalmenoApp* app = App();
        // Held to the end of the round, and so released before the next round ends this program.
        DataGuard guard(app->dataLock);
        // "Papier A4" is stored already, so a switched-on save appends one name, "Usługa ksero",
        // and the store goes from 1 entry to 2.
        const std::vector<std::string> goods =
            c.dTow == 1 ? std::vector<std::string>{"Papier A4", "Usługa ksero"}
                        : std::vector<std::string>{"Papier A4"};
        EXPECT_EQ(Names(app->towary), goods);
        EXPECT_STREQ(static_cast<Towar*>(app->towary.entries[0])->unit.data, "ryza")
            << "a stored entry is never changed";
        // Holds with dKon at 1 as well. The stored town is Radom and the typed one Warszawa, so
        // the name alone decides whether a buyer is known.
        EXPECT_EQ(Names(app->kontrahenci), std::vector<std::string>{"Firma Nowak"})
            << "a buyer of a stored name is not added again";
        // The seller has a postal code but no town: only the buyer's pair is recorded.
        if (c.dKod == 1) {
            // Asserted, not just expected: with an empty store the read of entries[0] below would
            // have nothing to look at.
            ASSERT_EQ(app->kodyPocztowe.count, 1);
            auto* code = static_cast<KodPocztowy*>(app->kodyPocztowe.entries[0]);
            EXPECT_STREQ(code->code.data, "00-950");
            EXPECT_STREQ(code->town.data, "Warszawa");
        } else {
            EXPECT_EQ(app->kodyPocztowe.count, 0);
        }
    }
}

TEST_F(FakturaSaveTest, ANewBuyerIsAddedToTheContractorStoreWhole) {
    Start(Config(0, 1, 0));
    FakturaWnd* window = FilledInvoice();
    // FilledInvoice leaves address and number blank. They are filled here so that an entry holding
    // less than the typed buyer would show.
    Retype(window->form->nabywcaAdres, "ul. Krótka 2");
    Retype(window->form->nabywcaNumer, "526-00-00-000");
    ASSERT_TRUE(harness::PickMenuItem(window, {"Plik", "Zapisz"}));
    harness::WaitIdle();
    // Taken after the wait; held during the save, the lock could keep the program from its own
    // stores.
    DataGuard guard(App()->dataLock);
    ASSERT_EQ(App()->kontrahenci.count, 1);
    auto* buyer = static_cast<Osoba*>(App()->kontrahenci.entries[0]);
    EXPECT_STREQ(buyer->name.data, "Firma Nowak");
    EXPECT_STREQ(buyer->address.data, "ul. Krótka 2");
    EXPECT_STREQ(buyer->town.data, "Warszawa");
    EXPECT_STREQ(buyer->idNumber.data, "526-00-00-000");
}

// The number field is editable and names the archive file: a number already in the archive
// must not replace that invoice. The form writes over only its own file.
TEST_F(FakturaSaveTest, ANumberAlreadyInTheArchiveIsRefusedWithAnAlertAndNothingIsWritten) {
    // The switches are on so that a refused save which still fed a store would be seen in the
    // counts.
    Start(Config(1, 1, 1));
    FakturaWnd* other = FilledInvoice();
    ASSERT_TRUE(harness::PickMenuItem(other, {"Plik", "Zapisz"}));
    harness::WaitIdle();
    const std::string otherFile = ArchiveFileOf(NumberText(12));
    const std::string otherBytes = ReadFile(otherFile);
    ASSERT_FALSE(otherBytes.empty());

    FakturaWnd* window = NewInvoice();
    FakturaView* form = window->form;
    Retype(form->nabywcaNazwa, "Ktoś Inny");
    // The second form came with number 13. Typing 12 points it at the file of the first invoice.
    Retype(form->fakturaNr, NumberText(12));
    {
        // The inner block gives the lock back before the menu command runs. The count of 1 is the
        // buyer of the first save.
        DataGuard guard(App()->dataLock);
        EXPECT_EQ(App()->kontrahenci.count, 1);
    }
    ASSERT_TRUE(harness::PickMenuItem(window, {"Plik", "Zapisz"}));
    const std::string text = AnswerAlert();
    EXPECT_NE(text.find("Faktura nr " + NumberText(12) + " jest już w archiwum"), std::string::npos)
        << text;
    EXPECT_EQ(ReadFile(otherFile), otherBytes) << "the other invoice stays as it was";
    {
        DataGuard guard(App()->dataLock);
        // "Ktoś Inny" is a new name, so feeding the store would have made this 2.
        EXPECT_EQ(App()->kontrahenci.count, 1) << "a refused save feeds no store";
    }
    EXPECT_STREQ(form->invoice.buyer.name.data, "Ktoś Inny") << "the invoice stays in the window";

    // Printing saves first, and stops at the same refusal.
    ASSERT_TRUE(harness::PickMenuItem(window, {"Drukuj", "Oryginał"}));
    EXPECT_NE(AnswerAlert(), "");
    EXPECT_EQ(ReadFile(otherFile), otherBytes);

    // Another number saves; then the form may write over its own file again.
    Retype(form->fakturaNr, "00099/2024");
    // Once this save has written the file, the form owns it. Without that the save after the next
    // change would be refused, since the number is by then in the archive.
    ASSERT_TRUE(harness::PickMenuItem(window, {"Plik", "Zapisz"}));
    EXPECT_EQ(AnswerAlert(), "");
    ASSERT_TRUE(std::filesystem::exists(ArchiveFileOf("00099/2024")));
    Retype(form->nabywcaNazwa, "Ktoś Jeszcze Inny");
    ASSERT_TRUE(harness::PickMenuItem(window, {"Plik", "Zapisz"}));
    EXPECT_EQ(AnswerAlert(), "");
    EXPECT_NE(ReadFile(ArchiveFileOf("00099/2024")).find("Ktoś Jeszcze Inny"), std::string::npos);

    // The first form still owns its file.
    Retype(other->form->nabywcaNazwa, "Firma Nowak i S-ka");
    ASSERT_TRUE(harness::PickMenuItem(other, {"Plik", "Zapisz"}));
    EXPECT_EQ(AnswerAlert(), "");
    EXPECT_NE(ReadFile(otherFile).find("Firma Nowak i S-ka"), std::string::npos);
}

TEST_F(FakturaSaveTest, AnArchivedInvoiceSavesOverTheFileItWasOpenedFrom) {
    Start(Config(0, 0, 0));
    FakturaWnd* first = FilledInvoice();
    ASSERT_TRUE(harness::PickMenuItem(first, {"Plik", "Zapisz"}));
    harness::WaitIdle();
    // A relative path. The window below gets the absolute path to the same file, so the form has
    // to recognise its own file by more than an equal string.
    const std::string file = ArchiveFileOf(NumberText(12));

    // Opened by another spelling of the same path.
    FakturaWnd* window =
        OpenArchived((std::filesystem::current_path() / "." / file).lexically_normal().string());
    // An archived invoice opens with its fields disabled, so it is unlocked before anything is
    // typed.
    Post(window, MSG_UNLOCK);
    Retype(window->form->rows[0]->ilosc, "5");
    ASSERT_TRUE(harness::PickMenuItem(window, {"Plik", "Zapisz"}));
    EXPECT_EQ(AnswerAlert(), "");
    InvoiceTexts changed = Expected();
    changed.lines[0].quantity = "5,00";
    EXPECT_EQ(ReadFile(file), InvoiceFile(changed));
}

// A save that cannot write the file says so; the invoice stays, and saving works again once
// the archive can be written.
TEST_F(FakturaSaveTest, AFailedWriteIsToldAndTheInvoiceStaysForAnotherTry) {
    Start(Config(1, 1, 1));
    FakturaWnd* window = FilledInvoice();
    // Puts a plain file where the directory should be. No file can be created beneath it whatever
    // the permissions, so the failure does not depend on the user running the test.
    std::filesystem::remove_all(".kalmeno/archiwum");
    WriteFile(".kalmeno/archiwum", "not a directory");

    // Printing a copy saves first, so both items must end in the same alert.
    for (const std::vector<std::string>& item :
         {std::vector<std::string>{"Plik", "Zapisz"}, {"Drukuj", "Kopia"}}) {
        ASSERT_TRUE(harness::PickMenuItem(window, item));
        const std::string text = AnswerAlert();
        EXPECT_NE(text.find("Nie udało się zapisać faktury nr " + NumberText(12)),
                  std::string::npos)
            << item[1] << ": " << text;
    }
    {
        DataGuard guard(App()->dataLock);
        EXPECT_EQ(App()->towary.count, 0) << "a failed save feeds no store";
        EXPECT_EQ(App()->kontrahenci.count, 0);
    }
    EXPECT_EQ(window->form->invoice.lineCount, 2);
    EXPECT_EQ(InvoiceWindows().size(), 1u);

    // The file has to go first: a directory cannot be created under a name a plain file still
    // holds.
    std::filesystem::remove(".kalmeno/archiwum");
    std::filesystem::create_directory(".kalmeno/archiwum");
    ASSERT_TRUE(harness::PickMenuItem(window, {"Plik", "Zapisz"}));
    EXPECT_EQ(AnswerAlert(), "");
    // The whole file matches, so the two failed tries left nothing behind in the invoice.
    EXPECT_EQ(ReadFile(ArchiveFileOf(NumberText(12))), InvoiceFile(Expected()));
}

TEST_F(FakturaSaveTest, ZachowajJakoWzorMakesTheSellerAndPlaceThePatternOfNewInvoices) {
    Start(Config(0, 0, 0));
    FakturaWnd* window = NewInvoice();
    FakturaView* form = window->form;
    // Eight fields belong to the pattern. The buyer's name is the ninth and must stay last,
    // because the loop over the new form stops one short of the end and the buyer is checked on
    // its own.
    const struct {
        BTextControl* field;
        const char* text;
    } typed[] = {
        {form->sprzedawcaNazwa, "Nowa Firma"},    {form->sprzedawcaAdres, "Rynek 1"},
        {form->sprzedawcaKodPocztowy, "30-002"},  {form->sprzedawcaMiasto, "Kraków"},
        {form->sprzedawcaNumer, "677-11-22-333"}, {form->sprzedawcaBank, "ING"},
        {form->sprzedawcaNumerKonta, "55 6666"},  {form->miejsce, "Wieliczka"},
        {form->nabywcaNazwa, "Nie do wzoru"},
    };
    for (const auto& t : typed)
        Retype(t.field, t.text);
    ASSERT_TRUE(harness::PickMenuItem(window, {"Opcje", "Zachowaj jako wzór"}));
    harness::WaitIdle();
    {
        DataGuard guard(App()->dataLock);
        const KLConfig& config = App()->config;
        EXPECT_STREQ(config.sNaz.data, "Nowa Firma");
        EXPECT_STREQ(config.sKdP.data, "30-002");
        EXPECT_STREQ(config.sKnt.data, "55 6666");
        EXPECT_STREQ(config.fMie.data, "Wieliczka");
        // The open form took 12. Keeping a pattern must not turn the counter back, or the next
        // form would get 12 again.
        EXPECT_EQ(config.fNum, 13);
    }
    FakturaWnd* next = NewInvoice();
    for (size_t i = 0; i + 1 < std::size(typed); ++i) {
        // Control names are the same in both windows, so the name of a field in the first finds
        // its counterpart in the second.
        BTextControl* same = dynamic_cast<BTextControl*>(next->FindView(typed[i].field->Name()));
        ASSERT_NE(same, nullptr);
        EXPECT_EQ(harness::Text(same), typed[i].text) << same->Name();
    }
    EXPECT_EQ(harness::Text(next->form->nabywcaNazwa), "");
    EXPECT_EQ(harness::Text(next->form->fakturaNr), NumberText(13));
}

// With every switch on, a blank buyer and a blank line add nothing to the stores; the named
// line does go in.
TEST_F(FakturaSaveTest, ABlankBuyerOrLineAddsNoNamelessEntryToTheStores) {
    Start(Config(1, 1, 1));
    FakturaWnd* window = NewInvoice();
    FakturaView* form = window->form;
    harness::Click(form->addStuffButton);
    harness::Click(form->addStuffButton);
    harness::WaitIdle();
    // A price without a name on the first line, a name without a price on the second, and below an
    // address without a name for the buyer: the name decides.
    Retype(form->rows[0]->cenaNetto, "3,00");
    Retype(form->rows[1]->nazwa, "Długopis");
    Retype(form->nabywcaAdres, "ul. Krótka 1");
    ASSERT_TRUE(harness::PickMenuItem(window, {"Plik", "Zapisz"}));
    harness::WaitIdle();
    DataGuard guard(App()->dataLock);
    EXPECT_EQ(Names(App()->towary), std::vector<std::string>{"Długopis"});
    EXPECT_EQ(App()->kontrahenci.count, 0);
}

// An invoice whose file would exceed what the reader reads (8 MiB) is refused with an alert:
// the archive keeps the file as it was, which still loads, and the form keeps the invoice.
TEST_F(FakturaSaveTest, AnInvoiceTooLargeForItsFileIsRefusedWithAnAlert) {
    // 999 lines of long names and the buyer's address fill the body to 50 bytes under the
    // limit; the empty line added then takes it over.
    InvoiceTexts f{"00005/2026", "", "", "", "", {}, {}, {}};
    // The names alone take 999 × 8000 = 7,992,000 bytes, under the 8,388,608 of 8 MiB, which
    // leaves the rest to be filled exactly by the address.
    f.lines.assign(999, LineTexts{std::string(8000, 'n'), "1,00", "szt.", "23", "1,00", "0,00"});
    // The limit applies to the body, which is the file less 12 bytes.
    const size_t body = InvoiceFile(f).size() - 12;
    ASSERT_LT(body, size_t(Faktura::MaxFileBody));
    // The address was empty, so this many one-byte letters bring the body to body + (MaxFileBody -
    // 50 - body) = MaxFileBody - 50. The assertion below confirms that the size grew by just that.
    f.buyer.address = std::string(Faktura::MaxFileBody - 50 - body, 'a');
    const std::string file = InvoiceFile(f);
    ASSERT_EQ(file.size() - 12, size_t(Faktura::MaxFileBody - 50));
    const std::string path = ArchiveFileOf(f.number);
    std::filesystem::create_directories(".kalmeno/archiwum");
    WriteFile(path, file);
    Start(Config(0, 0, 0));
    FakturaWnd* window = OpenArchived(path);
    ASSERT_EQ(window->form->invoice.lineCount, 999);
    Post(window, MSG_UNLOCK);
    ASSERT_TRUE(harness::PickMenuItem(window, {"Plik", "Zapisz"}));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::FindAlert("Błąd"), nullptr) << "just under the limit it is written";
    // Loading and saving gives back the same bytes, so the file near the limit was neither cut nor
    // refused.
    ASSERT_EQ(ReadFile(path), file);

    Post(window, MSG_ADD_EMPTY_LINE);
    ASSERT_EQ(window->form->invoice.lineCount, 1000);
    ASSERT_TRUE(harness::PickMenuItem(window, {"Plik", "Zapisz"}));
    ASSERT_TRUE(harness::WaitIdle());
    BAlert* alert = harness::FindAlert("Błąd");
    ASSERT_NE(alert, nullptr);
    // rfind with position 0 matches at the start of the text or not at all, so 0 means the alert
    // begins with these words.
    EXPECT_EQ(
        harness::AlertText(alert).rfind("Faktura nr 00005/2026 jest za duża, aby ją zapisać", 0),
        0u)
        << harness::AlertText(alert);
    ASSERT_TRUE(harness::PressButton(alert, "OK"));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(ReadFile(path), file);
    // The refused save must not mark the invoice as saved, or the added line could be lost without
    // a question.
    EXPECT_TRUE(window->form->HasUnsavedChanges());
}

} // namespace
