// The invoice form: layout, prefilling and numbering, header texts, payment method, postal
// codes, the buyer from the store, and the lock of an archived invoice.

#include "tests/editor/EditorRun.h"

#include "data/KodPocztowy.h"

namespace {

// Opens invoice forms in the running program and compares what the controls show with the invoice
// each form holds. Seller supplies the configuration most tests start from, with next number 7,
// and kControls is the expected layout in child order. Text passes from a field to the invoice
// when it is committed; Retype with false as its last argument stops before that, which lets a
// test tell the screen and the invoice apart. Messages posted to a window stand in for the store
// browsers and reach its handlers without a control. Stores and archived invoices are written to
// disk before Start, since the program reads the stores as it starts.
ConfigValues Seller() {
    ConfigValues v;
    v.fNum = 7;
    v.texts[0] = "Zakład Usługowy „Żółw”";
    v.texts[1] = "ul. Piotrkowska 1";
    v.texts[2] = "90-001";
    v.texts[3] = "Łódź";
    v.texts[4] = "725-00-11-222";
    v.texts[5] = "PKO BP";
    v.texts[6] = "11 2222 3333";
    v.texts[7] = "Łódź Bałuty";
    return v;
}

// One row of the layout table. Rows are matched to the form's children by position, so a control
// added to the form needs its row at the same place in the table.
struct ExpectedControl {
    const char* name;
    const char* label; // null: a button, or a field without a label
    // In the coordinates of the form, as left, top, right and bottom.
    BRect frame;
    // The message the control sends. It is 0 for the payment term, whose text is read when "P" is
    // clicked.
    uint32 command;
    float divider; // < 0: the default divider
};

// Every control of the form in the order it is added.
const ExpectedControl kControls[] = {
    {"FakturaNr", "FAKTURA VAT nr ", BRect(10, 10, 200, 30), MSG_FORM_CHANGED, -1},
    {"Miejsce", "", BRect(450, 10, 550, 30), MSG_FORM_CHANGED, -1},
    {"DataWystawienia", ", dnia", BRect(555, 10, 650, 30), MSG_FORM_CHANGED, 30},
    {"DataSprzedazy", "Data Sprzedaży:", BRect(450, 30, 650, 60), MSG_FORM_CHANGED, -1},
    {"Sprzedawca_Nazwa", "Nazwa :", BRect(20, 80, 250, 100), MSG_FORM_CHANGED, 60},
    {"Sprzedawca_Adres", "Adres :", BRect(20, 100, 250, 120), MSG_FORM_CHANGED, 60},
    {"Sprzedawca_KodPocztowy", "Kod, Miasto:", BRect(20, 120, 130, 140), MSG_POSTAL_CODE_1, 60},
    {"Sprzedawca_Miasto", "", BRect(130, 120, 250, 140), MSG_FORM_CHANGED, -1},
    {"Sprzedawca_Numer", "Nr ident. :", BRect(20, 140, 250, 160), MSG_FORM_CHANGED, 60},
    {"Sprzedawca_Bank", "Bank :", BRect(20, 160, 250, 180), MSG_FORM_CHANGED, 60},
    {"Sprzedawca_NumerKonta", "Nr konta :", BRect(20, 180, 250, 200), MSG_FORM_CHANGED, 60},
    {"Nabywca_Nazwa", "Nazwa :", BRect(320, 80, 550, 100), MSG_FORM_CHANGED, 60},
    {"Nabywca_Adres", "Adres :", BRect(320, 100, 550, 120), MSG_FORM_CHANGED, 60},
    {"Nabywca_KodPocztowy", "Kod, miasto:", BRect(320, 120, 430, 140), MSG_POSTAL_CODE_2, 60},
    {"Nabywca_Miasto", "", BRect(430, 120, 550, 140), MSG_FORM_CHANGED, -1},
    {"Nabywca_Numer", "Nr ident. :", BRect(320, 140, 550, 160), MSG_FORM_CHANGED, 60},
    {"BazaKontrahentow", "Z bazy...", BRect(570, 100, 630, 140), MSG_SHOW_CONTRACTORS, -1},
    {"SposobZaplaty", "Sposób zapłaty :", BRect(320, 180, 600, 200), MSG_FORM_CHANGED, 85},
    {"Gotowka", "G", BRect(405, 200, 428, 220), MSG_PAY_CASH, -1},
    {"Karta", "K", BRect(430, 200, 453, 220), MSG_PAY_CARD, -1},
    {"Przelew", "P", BRect(455, 200, 478, 220), MSG_PAY_TRANSFER, -1},
    {"TerminZaplaty", "Termin (dni) :", BRect(480, 200, 600, 220), 0, -1},
    {"AddStuffButton", "Nowy towar/usługa (pusty)", BRect(10, 270, 160, 290), MSG_ADD_EMPTY_LINE,
     -1},
    {"Database", "Z bazy...", BRect(160, 270, 235, 290), MSG_SHOW_GOODS, -1},
};

// Adds nothing to EditorTest; it gives these tests a suite name of their own.
class FakturaViewTest : public EditorTest {};

TEST_F(FakturaViewTest, NewInvoiceShowsTheLayoutPrefilledFromTheConfiguration) {
    Start(Seller());
    FakturaWnd* window = NewInvoice();
    ASSERT_NE(window, nullptr);
    FakturaView* form = window->form;

    EXPECT_EQ(window->Title(), "Faktura");
    EXPECT_EQ(window->Frame(), BRect(180, 60, 880, 500));
    // The window is 880 - 180 = 700 wide and 500 - 60 = 440 high; the form inside is 14 narrower
    // and 35 lower.
    EXPECT_EQ(form->Bounds().Width(), 686);
    EXPECT_EQ(form->Bounds().Height(), 405);
    EXPECT_EQ(harness::Focus(window), nullptr) << "no control takes the focus";

    // The count is settled before the children are read by index. A new invoice has no lines, so
    // no row views stand among them.
    ASSERT_EQ(form->CountChildren(), int32(std::size(kControls)));
    for (int i = 0; i < int(std::size(kControls)); ++i) {
        const ExpectedControl& expected = kControls[i];
        // The cast gives null for a child that is no control, and the assertion then stops before
        // its name is read.
        auto* control = dynamic_cast<BControl*>(form->ChildAt(i));
        ASSERT_NE(control, nullptr) << expected.name;
        EXPECT_STREQ(control->Name(), expected.name);
        // EXPECT_STREQ tells a null label from an empty one, and the table holds "" for fields
        // such as Miejsce.
        EXPECT_STREQ(control->Label(), expected.label) << expected.name;
        EXPECT_EQ(control->Frame(), expected.frame) << expected.name;
        EXPECT_EQ(control->Command(), expected.command) << expected.name;
        EXPECT_TRUE(harness::Enabled(control)) << expected.name;
        // A negative value means the default divider, which is not compared. A row with a divider
        // of its own must be a text control, or the cast gives null.
        if (expected.divider >= 0) {
            EXPECT_EQ(dynamic_cast<BTextControl*>(control)->Divider(), expected.divider)
                << expected.name;
        }
    }

    const std::string today = Today();
    // The eight configuration texts in their places. The last of them, "Łódź Bałuty", is the place
    // of issue and not the seller's town, which is "Łódź". The term of 7 days does not come from
    // Seller, and its equality with the number 7 is chance.
    const struct {
        BTextControl* field;
        std::string text;
    } shown[] = {
        {form->fakturaNr, NumberText(7)},
        {form->miejsce, "Łódź Bałuty"},
        {form->dataWystawienia, today},
        {form->dataSprzedazy, today},
        {form->sprzedawcaNazwa, "Zakład Usługowy „Żółw”"},
        {form->sprzedawcaAdres, "ul. Piotrkowska 1"},
        {form->sprzedawcaKodPocztowy, "90-001"},
        {form->sprzedawcaMiasto, "Łódź"},
        {form->sprzedawcaNumer, "725-00-11-222"},
        {form->sprzedawcaBank, "PKO BP"},
        {form->sprzedawcaNumerKonta, "11 2222 3333"},
        {form->nabywcaNazwa, ""},
        {form->sposobZaplaty, ""},
        {form->terminZaplaty, "7"},
    };
    for (const auto& s : shown)
        EXPECT_EQ(harness::Text(s.field), s.text) << s.field->Name();
    // The prefilled values are in the invoice as well as on the screen, although nothing has been
    // typed or committed.
    EXPECT_STREQ(form->invoice.number.data, NumberText(7).c_str());
    EXPECT_STREQ(form->invoice.issueDate.data, today.c_str());
    EXPECT_STREQ(form->invoice.seller.accountNumber.data, "11 2222 3333");
    EXPECT_EQ(form->invoice.lineCount, 0);
    EXPECT_FALSE(form->locked);
}

// Each form takes the next number at once, saved or not; and the configuration file holds
// the increased number at once, so a program that dies cannot hand the same number out again.
TEST_F(FakturaViewTest, EachNewFormTakesTheNextNumberAndTheFileHoldsTheIncreaseAtOnce) {
    Start(Seller());
    // Neither form is saved. They take 7 and 8, which leaves 9 as the next number in memory and on
    // disk.
    FakturaWnd* first = NewInvoice();
    FakturaWnd* second = NewInvoice();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(harness::Text(first->form->fakturaNr), NumberText(7));
    EXPECT_EQ(harness::Text(second->form->fakturaNr), NumberText(8));
    {
        DataGuard guard(App()->dataLock);
        EXPECT_EQ(App()->config.fNum, 9);
    }
    // A second configuration object read from the file, so the checks below are about the disk and
    // not the program's memory.
    KLConfig onDisk;
    ASSERT_TRUE(onDisk.LoadFromFile(".kalmeno/config.dat"));
    EXPECT_EQ(onDisk.fNum, 9);
    EXPECT_STREQ(onDisk.sNaz.data, "Zakład Usługowy „Żółw”") << "the rest stays as it was";
    EXPECT_STREQ(onDisk.fMie.data, "Łódź Bałuty");
    // Seller does not set this switch. Its value shows that recording a number writes the other
    // settings back unchanged.
    EXPECT_EQ(onDisk.uKod, 1);
}

TEST_F(FakturaViewTest, HeaderTextsReachTheInvoiceTrimmedOnlyWhenCommitted) {
    Start(Seller());
    FakturaWnd* window = NewInvoice();
    FakturaView* form = window->form;

    Retype(form->nabywcaNazwa, "  Firma Nowak  ", false);
    EXPECT_STREQ(form->invoice.buyer.name.data, "") << "typing alone commits nothing";
    // Enter commits the field that has the focus, which is the one just typed into.
    harness::Enter(window);
    harness::WaitIdle();
    EXPECT_STREQ(form->invoice.buyer.name.data, "Firma Nowak");
    // Trimming is applied to the copy in the invoice, so the two texts differ from here on.
    EXPECT_EQ(harness::Text(form->nabywcaNazwa), "  Firma Nowak  ") << "the screen keeps blanks";

    // Every header field lands in its own invoice field.
    const struct {
        BTextControl* field;
        // Points into the invoice of the open form, so a read through it after a commit sees the
        // new value. It is good as long as the window is.
        const KLString* target;
    } fields[] = {
        {form->fakturaNr, &form->invoice.number},
        {form->miejsce, &form->invoice.placeOfIssue},
        {form->dataWystawienia, &form->invoice.issueDate},
        {form->dataSprzedazy, &form->invoice.saleDate},
        {form->sprzedawcaNazwa, &form->invoice.seller.name},
        {form->sprzedawcaAdres, &form->invoice.seller.address},
        {form->sprzedawcaMiasto, &form->invoice.seller.town},
        {form->sprzedawcaNumer, &form->invoice.seller.idNumber},
        {form->sprzedawcaBank, &form->invoice.seller.bank},
        {form->sprzedawcaNumerKonta, &form->invoice.seller.accountNumber},
        {form->nabywcaAdres, &form->invoice.buyer.address},
        {form->nabywcaMiasto, &form->invoice.buyer.town},
        {form->nabywcaNumer, &form->invoice.buyer.idNumber},
        {form->sposobZaplaty, &form->invoice.paymentMethod},
    };
    // Gives the 14 fields texts of their own, "wpis 1" to "wpis 14", so a field wired to the wrong
    // target cannot pass on a text left by another. The postal codes are not in the list: they
    // send other messages and have a test below.
    int n = 0;
    for (const auto& f : fields) {
        const std::string text = "wpis " + std::to_string(++n);
        Retype(f.field, " " + text + " ");
        EXPECT_STREQ(f.target->data, text.c_str()) << f.field->Name();
    }
}

TEST_F(FakturaViewTest, PaymentButtonsFillThePaymentMethodAndTheInvoice) {
    Start(Seller());
    FakturaWnd* window = NewInvoice();
    FakturaView* form = window->form;

    ASSERT_TRUE(harness::Click(form->gotowka));
    harness::WaitIdle();
    EXPECT_EQ(harness::Text(form->sposobZaplaty), "Gotówka");
    // The button sets the invoice too, with no commit of the text field in between.
    EXPECT_STREQ(form->invoice.paymentMethod.data, "Gotówka");
    ASSERT_TRUE(harness::Click(form->karta));
    harness::WaitIdle();
    EXPECT_STREQ(form->invoice.paymentMethod.data, "Karta");

    // The term is a whole number of days from 0 to 3650. Anything else is marked on its field
    // as it is typed, and "P" then fills no date: the payment method stays as it was.
    const struct {
        const char* term;
        int days; // -1: no term
    } terms[] = {{"14", 14},  {" 30 ", 30}, {"0", 0},      {"3650", 3650}, {"", -1},
                 {"abc", -1}, {"-3", -1},   {"7 dni", -1}, {"3651", -1},   {"7,5", -1}};
    // The text expected after the next click, carried from round to round. It starts as "Karta", a
    // good term replaces it, and a bad one leaves it, so the date for 3650 days must survive the
    // six bad terms that follow.
    std::string shown = harness::Text(form->sposobZaplaty);
    for (const auto& t : terms) {
        SCOPED_TRACE(std::string("term '") + t.term + "'");
        // Typed without a commit: the mark has to appear while typing, and "P" has to use the text
        // as it stands in the field.
        Retype(form->terminZaplaty, t.term, false);
        EXPECT_EQ(form->terminZaplaty->IsMarked(), t.days < 0) << "marked as typed";
        ASSERT_TRUE(harness::Click(form->przelew));
        harness::WaitIdle();
        // The date lies that many days after today, so 0 gives today itself. Blanks around the
        // number do no harm: " 30 " counts as 30.
        if (t.days >= 0)
            shown = "Przelew, termin: " + Today(t.days);
        EXPECT_EQ(harness::Text(form->sposobZaplaty), shown);
        EXPECT_STREQ(form->invoice.paymentMethod.data, shown.c_str());
        // The click changes nothing about the mark; a bad term stays marked until it is corrected.
        EXPECT_EQ(form->terminZaplaty->IsMarked(), t.days < 0);
    }
}

// The town is looked up only when it is empty and the use-postal-codes switch is 1.
TEST_F(FakturaViewTest, CommittedPostalCodeFillsAnEmptyTownFromTheStoreWhenSwitchedOn) {
    const struct {
        // 1 is the value that turns the lookup on. The last case shows that 2 acts like 0.
        int uKod;
        const char* typedTown;
        const char* code;
        // The town expected afterwards. " 00-950 " is found despite its blanks, "11-111" is not in
        // the store and leaves the town empty, and a typed "Tarnów" outlasts a code that belongs
        // to Kraków.
        const char* town;
    } cases[] = {
        {1, "", "30-001", "Kraków"},       {1, "", " 00-950 ", "Warszawa"}, {1, "", "11-111", ""},
        {1, "Tarnów", "30-001", "Tarnów"}, {0, "", "30-001", ""},           {2, "", "30-001", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("uKod ") + std::to_string(c.uKod) + ", code '" + c.code +
                     "', town '" + c.typedTown + "'");
        // The program reads the store and the switch as it starts, so a case needs a new one, and
        // the old one ends before its directory is replaced.
        program.reset();
        std::filesystem::remove_all(".kalmeno");
        std::filesystem::create_directories(".kalmeno");
        WriteFile(".kalmeno/kodypocztowe.dat",
                  StoreFile("DB_P", {PostalRecord("30-001", "Kraków"),
                                     PostalRecord("00-950", "Warszawa")}));
        ConfigValues config;
        // The fourth switch, which the program's configuration calls uKod.
        config.switches[3] = unsigned(c.uKod);
        Start(config);
        FakturaWnd* window = NewInvoice();
        FakturaView* form = window->form;
        // Seller and buyer have their own code field and message, so the same case runs through
        // both in one window.
        for (auto [codeField, townField, party] :
             {std::tuple{form->sprzedawcaKodPocztowy, form->sprzedawcaMiasto,
                         &form->invoice.seller},
              std::tuple{form->nabywcaKodPocztowy, form->nabywcaMiasto, &form->invoice.buyer}}) {
            // The town goes in before the code because committing the code starts the lookup, and
            // a town already present is what holds it off.
            Retype(townField, c.typedTown, false);
            Retype(codeField, c.code);
            EXPECT_EQ(harness::Text(townField), c.town) << codeField->Name();
            // The invoice keeps the code without its blanks, so the expected text is trimmed in
            // the same way before comparing.
            KLString code(c.code);
            code.Trim();
            EXPECT_STREQ(party->postalCode.data, code.data) << "the form was read at the end";
            EXPECT_STREQ(party->town.data, c.town);
        }
    }
}

// The contractor store browser sends an entry by its slot; a slot that no longer holds an
// entry, or a message without one, changes nothing.
TEST_F(FakturaViewTest, BuyerFromTheStoreReplacesTheWholeBuyerAndStaleSlotsAreIgnored) {
    std::filesystem::create_directories(".kalmeno");
    // All seven fields are filled with different texts, so one that was left out or mixed up in
    // copying would show.
    const Party nowak{"Firma Nowak",   "ul. Krótka 2", "00-950", "Warszawa",
                      "526-00-00-000", "mBank",        "99 8888"};
    WriteFile(".kalmeno/kontrahenci.dat", StoreFile("DB_K", {PartyRecord(nowak)}));
    Start(Seller());
    FakturaWnd* window = NewInvoice();
    FakturaView* form = window->form;

    // Serves as a marker: an ignored message leaves this text on the screen, while an accepted one
    // shows the invoice again and wipes it out.
    Retype(form->sprzedawcaAdres, "ul. Wpisana 9", false); // typed, not committed
    // The store holds one entry, in slot 0. These are the slot just past it, one below the range
    // and one far beyond it.
    for (int32 stale : {1, -1, 1000}) {
        BMessage message(MSG_SET_BUYER);
        message.AddInt32("nr", stale);
        Post(window, message);
    }
    Post(window, BMessage(MSG_SET_BUYER));
    EXPECT_STREQ(form->invoice.buyer.name.data, "");
    EXPECT_EQ(harness::Text(form->sprzedawcaAdres), "ul. Wpisana 9");

    BMessage message(MSG_SET_BUYER);
    message.AddInt32("nr", 0);
    Post(window, message);
    const Osoba& buyer = form->invoice.buyer;
    EXPECT_STREQ(buyer.name.data, "Firma Nowak");
    EXPECT_STREQ(buyer.address.data, "ul. Krótka 2");
    EXPECT_STREQ(buyer.postalCode.data, "00-950");
    EXPECT_STREQ(buyer.town.data, "Warszawa");
    EXPECT_STREQ(buyer.idNumber.data, "526-00-00-000");
    // The form has no controls for the buyer's bank and account, but both are taken over into the
    // invoice.
    EXPECT_STREQ(buyer.bank.data, "mBank");
    EXPECT_STREQ(buyer.accountNumber.data, "99 8888");
    EXPECT_EQ(harness::Text(form->nabywcaNazwa), "Firma Nowak");
    EXPECT_EQ(harness::Text(form->nabywcaMiasto), "Warszawa");
    // The typed address was not committed, so the invoice still had the one from the
    // configuration, and that is what comes back.
    EXPECT_EQ(harness::Text(form->sprzedawcaAdres), "ul. Piotrkowska 1")
        << "the whole form shows the invoice again";
}

TEST_F(FakturaViewTest, ArchivedInvoiceOpensLockedUntilUnlocked) {
    const InvoiceTexts archived{"00003/2024",
                                "Kraków",
                                "05.03.2024",
                                "04.03.2024",
                                "Gotówka",
                                {"Sprzedawca", "ul. A 1", "30-001", "Kraków", "1", "PKO", "12"},
                                {"Nabywca", "ul. B 2", "00-950", "Warszawa", "2", "", ""},
                                {{"Papier A4", "12,50", "ryza", "22", "3,00", "0,00"},
                                 {"Usługa", "100,00", "godz.", "zw", "2,50", "-5,00"}}};
    std::filesystem::create_directories(".kalmeno/archiwum");
    const std::string path = ArchiveFileOf("00003/2024");
    // Written straight into the archive, so the test depends on the reader and not on an earlier
    // save.
    WriteFile(path, InvoiceFile(archived));
    Start(Seller());
    FakturaWnd* window = OpenArchived(path);
    ASSERT_NE(window, nullptr);
    FakturaView* form = window->form;
    {
        DataGuard guard(App()->dataLock);
        EXPECT_EQ(App()->config.fNum, 7) << "an opened invoice takes no number";
    }
    EXPECT_TRUE(form->locked);
    EXPECT_EQ(harness::Text(form->fakturaNr), "00003/2024");
    EXPECT_EQ(harness::Text(form->sposobZaplaty), "Gotówka");
    ASSERT_EQ(form->invoice.lineCount, 2);
    ASSERT_NE(form->rows[1], nullptr);
    EXPECT_EQ(harness::Text(form->rows[1]->ilosc), "2,50");
    // The row shows the discount without the decimals of the file's "-5,00", while the quantity
    // above keeps its two.
    EXPECT_EQ(harness::Text(form->rows[1]->rabat), "-5");
    EXPECT_EQ(harness::Text(form->rows[0]->cenaNetto), "12,50");
    // Not stored in the file: 12,50 × 3,00 = 37,50 net, 22% VAT on it is 8,25, and together they
    // make 45,75.
    EXPECT_EQ(harness::Text(form->rows[0]->wartoscBrutto), "45,75") << "computed on opening";

    for (int i = 0; i < form->CountChildren(); ++i) {
        BView* child = form->ChildAt(i);
        // A row is a view that holds controls of its own; those are checked in the loop after this
        // one.
        if (dynamic_cast<TowarRecordView*>(child) == nullptr) {
            EXPECT_FALSE(harness::Enabled(child)) << child->Name();
        }
    }
    for (TowarRecordView* row : {form->rows[0], form->rows[1]})
        for (int i = 0; i < row->CountChildren(); ++i)
            EXPECT_FALSE(harness::Enabled(row->ChildAt(i))) << row->ChildAt(i)->Name();

    // Nothing that changes the invoice works while it is locked.
    harness::Click(form->gotowka);
    harness::Click(form->addStuffButton);
    harness::WaitIdle();
    // Posted directly, the command gets past the disabled button, so the lock must hold in the
    // window's handling as well.
    Post(window, MSG_ADD_EMPTY_LINE);
    BMessage buyer(MSG_SET_BUYER);
    buyer.AddInt32("nr", 0);
    Post(window, buyer);
    EXPECT_EQ(form->invoice.lineCount, 2);
    EXPECT_STREQ(form->invoice.buyer.name.data, "Nabywca");

    ASSERT_TRUE(harness::PickMenuItem(window, {"Opcje", "Odblokuj do edycji"}));
    harness::WaitIdle();
    EXPECT_FALSE(form->locked);
    // A sample from the header, the buttons and both rows, since unlocking has to reach the
    // controls inside the rows too.
    for (BView* view : std::initializer_list<BView*>{
             form->fakturaNr, form->gotowka, form->addStuffButton, form->rows[0]->nazwa,
             form->rows[1]->stawkaVat, form->rows[1]->removeButton})
        EXPECT_TRUE(harness::Enabled(view)) << view->Name();
    // Line number, VAT and net value are worked out by the program, so they stay disabled in an
    // unlocked form.
    for (BView* view : std::initializer_list<BView*>{form->rows[0]->lp, form->rows[0]->vat,
                                                     form->rows[0]->wartoscNetto})
        EXPECT_FALSE(harness::Enabled(view)) << "display-only: " << view->Name();
    ASSERT_TRUE(harness::Click(form->addStuffButton));
    harness::WaitIdle();
    // From 2 to 3: the click works again, and the attempts made under the lock were dropped, not
    // put off until now.
    EXPECT_EQ(form->invoice.lineCount, 3);
}

} // namespace
