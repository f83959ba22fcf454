// The form's line items: adding, typing, recalculating, removing and renumbering rows; the
// page height, the scroll ranges and the drawn page.

#include "tests/editor/EditorRun.h"
#include "tests/support/LongestWords.h"

namespace {

// Shared by the tests below. Some start with a new invoice and fill it through the form, others
// have OpenWithLines put an archived one on disk first. The tests then act through messages,
// clicks and keys, and compare three things that must agree: the figures in form->invoice, the
// texts in the row views and the drawn page. A window handles its input on its own, so WaitIdle
// stands between an action sent through the harness and the checks on it.
class FakturaLinesTest : public EditorTest {
protected:
    // An archived invoice with these lines, opened and unlocked.
    FakturaWnd* OpenWithLines(const std::vector<LineTexts>& lines) {
        InvoiceTexts f{"00001/2024",
                       "Kraków",
                       "05.03.2024",
                       "05.03.2024",
                       "Gotówka",
                       {"S", "", "", "", "", "", ""},
                       {"N", "", "", "", "", "", ""},
                       lines};
        // Creates both levels and accepts that they exist. It is needed on each call, since some
        // tests delete the whole .kalmeno tree between cases.
        std::filesystem::create_directories(".kalmeno/archiwum");
        WriteFile(ArchiveFileOf(f.number), InvoiceFile(f));
        // The archive file is written before the program starts, and the same ArchiveFileOf name
        // is used to open it, so the number in f ties the two together.
        Start();
        FakturaWnd* window = OpenArchived(ArchiveFileOf(f.number));
        Post(window, MSG_UNLOCK);
        return window;
    }
};

// Row k at (10, 270 + 23k), numbered k + 1, removing its own slot; the two buttons just under.
void ExpectPlaced(FakturaView* form) {
    const int n = form->invoice.lineCount;
    // Walks the whole table and not just the filled part: from slot n on, the row view and the
    // invoice line must both be null, so a removal that leaves a pointer behind at the end is
    // noticed. A failed ASSERT leaves this function only; the calling test goes on.
    for (int k = 0; k < Faktura::MaxLines; ++k) {
        TowarRecordView* row = form->rows[k];
        if (k >= n) {
            ASSERT_EQ(row, nullptr) << k;
            ASSERT_EQ(form->invoice.lines[k], nullptr) << k;
            continue;
        }
        ASSERT_NE(row, nullptr) << k;
        ASSERT_EQ(row->line, form->invoice.lines[k]) << k;
        ASSERT_EQ(row->index, k);
        // Neighbouring rows share an edge: row 2 spans 316 to 339 and row 3 begins at 339.
        ASSERT_EQ(row->Frame(), BRect(10, 270 + 23 * k, 652, 293 + 23 * k)) << k;
        ASSERT_EQ(harness::Text(row->lp), std::to_string(k + 1) + ".");
        ASSERT_NE(row->removeButton, nullptr);
        // The command carries the slot, so it has to change whenever a row moves: the button of
        // row 2 sends 1002, and after a row above is removed it must send 1001.
        ASSERT_EQ(row->removeButton->Command(), 1000u + unsigned(k));
    }
    // The buttons take the place the next row would have: with no lines they are at 270, with five
    // at 385.
    EXPECT_EQ(form->addStuffButton->Frame().LeftTop(), BPoint(10, 270 + 23 * n));
    EXPECT_EQ(form->database->Frame().LeftTop(), BPoint(160, 270 + 23 * n));
}

// Compares the two ways to get a line. An empty one brings its defaults, one from the store brings
// the record's name, price, unit and rate, and both must land in the next free slot.
TEST_F(FakturaLinesTest, EmptyLineAndGoodsFromTheStoreShowTheirTextsAndFigures) {
    std::filesystem::create_directories(".kalmeno");
    WriteFile(".kalmeno/towary.dat",
              StoreFile("DB_T", {GoodsRecord("Papier A4", "12,50", "ryza", "22")}));
    // The store file is already in place when the program starts; slot 0 of it is what "nr" 0
    // refers to further down.
    Start();
    FakturaWnd* window = NewInvoice();
    FakturaView* form = window->form;

    ASSERT_TRUE(harness::Click(form->addStuffButton));
    harness::WaitIdle();
    ASSERT_EQ(form->invoice.lineCount, 1);
    TowarRecordView* empty = form->rows[0];
    // The disabled fields are the row number and the four calculated figures; the user types in
    // the other six.
    const struct {
        BTextControl* field;
        const char* text;
        bool enabled;
    } initial[] = {
        {empty->lp, "1.", false},
        {empty->nazwa, "", true},
        {empty->ilosc, "1", true},
        {empty->jednostka, "szt.", true},
        {empty->cenaNetto, "", true},
        {empty->rabat, "0", true},
        {empty->cenaNettoZRabatem, "0,00", false},
        {empty->wartoscNetto, "0,00", false},
        {empty->stawkaVat, "", true},
        {empty->vat, "0,00", false},
        {empty->wartoscBrutto, "0,00", false},
    };
    for (const auto& f : initial) {
        EXPECT_EQ(harness::Text(f.field), f.text) << f.field->Name();
        EXPECT_EQ(harness::Enabled(f.field), f.enabled) << f.field->Name();
    }
    // Amounts are compared in hundredths, so a quantity of 1 is 100. The defaults must be in the
    // line itself and not just in the fields.
    EXPECT_EQ(form->invoice.lines[0]->quantity.Hundredths(), 100);
    EXPECT_STREQ(form->invoice.lines[0]->unit.data, "szt.");

    // The store holds one record, so 1 is the first slot past its end and -1 lies before its
    // start.
    for (int32 stale : {1, -1}) {
        BMessage goods(MSG_ADD_GOODS);
        goods.AddInt32("nr", stale);
        Post(window, goods);
    }
    // The same message without "nr": a missing slot must not be taken for slot 0, which would add
    // the paper.
    Post(window, BMessage(MSG_ADD_GOODS));
    EXPECT_EQ(form->invoice.lineCount, 1) << "a stale or missing slot adds nothing";

    BMessage goods(MSG_ADD_GOODS);
    goods.AddInt32("nr", 0);
    Post(window, goods);
    ASSERT_EQ(form->invoice.lineCount, 2);
    TowarRecordView* papier = form->rows[1];
    // One ream at 12,50 with no discount: 22 % of it is 2,75, which gives 15,25 gross.
    const struct {
        BTextControl* field;
        const char* text;
    } shown[] = {
        {papier->lp, "2."},
        {papier->nazwa, "Papier A4"},
        {papier->ilosc, "1"},
        {papier->jednostka, "ryza"},
        {papier->cenaNetto, "12,50"},
        {papier->rabat, "0"},
        {papier->stawkaVat, "22"},
        {papier->cenaNettoZRabatem, "12,50"},
        {papier->wartoscNetto, "12,50"},
        {papier->vat, "2,75"},
        {papier->wartoscBrutto, "15,25"},
    };
    for (const auto& s : shown)
        EXPECT_EQ(harness::Text(s.field), s.text) << s.field->Name();
    // The empty line in slot 0 has no price and adds nothing, so the total equals the paper's
    // gross.
    EXPECT_EQ(form->invoice.totals.gross.Hundredths(), 1525);
    ExpectPlaced(form);
}

// Follows typed text from field to line to totals: what waits for the commit, what is trimmed,
// what is written back into the field, and how a second rate reaches the sums and the drawing.
TEST_F(FakturaLinesTest, ACommittedRowFieldRecalculatesTheWholeInvoice) {
    Start();
    FakturaWnd* window = NewInvoice();
    FakturaView* form = window->form;
    harness::Click(form->addStuffButton);
    harness::Click(form->addStuffButton);
    harness::WaitIdle();
    TowarRecordView* row = form->rows[0];

    Retype(row->nazwa, "  Usługa  ");
    Retype(row->cenaNetto, "100");
    Retype(row->stawkaVat, " 7 ");
    Retype(row->rabat, "-5");
    // With false as the last argument the text is typed but not committed, so the line still has
    // its default quantity until Enter.
    Retype(row->ilosc, "2,5", false);
    EXPECT_EQ(form->invoice.lines[0]->quantity.Hundredths(), 100) << "not committed yet";
    harness::Enter(window);
    harness::WaitIdle();

    // A negative discount raises the price: 100 at -5 % is 105,00, times 2,5 is 262,50. VAT at 7 %
    // is 18,375, rounded to 18,38, and the gross is 280,88.
    const Sprzedaz* line = form->invoice.lines[0];
    EXPECT_STREQ(line->name.data, "Usługa");
    EXPECT_STREQ(line->vatRateText.data, "7");
    EXPECT_EQ(line->quantity.Hundredths(), 250);
    EXPECT_EQ(line->discount.Hundredths(), -500);
    EXPECT_EQ(harness::Text(row->ilosc), "2,50") << "the figure the line counts with";
    EXPECT_EQ(harness::Text(row->stawkaVat), "7");
    // The name differs from the figures: the line gets it trimmed, while the field keeps the
    // spaces as typed.
    EXPECT_EQ(harness::Text(row->nazwa), "  Usługa  ");
    EXPECT_EQ(harness::Text(row->cenaNettoZRabatem), "105,00");
    EXPECT_EQ(harness::Text(row->wartoscNetto), "262,50");
    EXPECT_EQ(harness::Text(row->vat), "18,38");
    EXPECT_EQ(harness::Text(row->wartoscBrutto), "280,88");

    // The second line, with a rate of its own, makes a second VAT sum.
    Retype(form->rows[1]->cenaNetto, "10");
    Retype(form->rows[1]->stawkaVat, "22");
    EXPECT_EQ(form->invoice.vatSumCount, 2);
    // 10,00 at 22 % is 12,20, so the two lines make 293,08, the amount looked for in the drawing.
    EXPECT_EQ(form->invoice.totals.gross.Hundredths(), 28088 + 1220);
    const harness::Drawing drawing = harness::DrawnBy(form);
    EXPECT_NE(drawing.AllText().find("293,08"), std::string::npos) << drawing.AllText();
}

// A committed figure shows what the line counts with, whatever the user's way of writing it;
// text that is no number, and a figure beyond the range, are marked and count as 0.
TEST_F(FakturaLinesTest, CommittedFiguresShowWhatTheLineCountsWithAndWrongOnesAreMarked) {
    Start();
    FakturaWnd* window = NewInvoice();
    FakturaView* form = window->form;
    harness::Click(form->addStuffButton);
    harness::WaitIdle();
    TowarRecordView* row = form->rows[0];
    const Sprzedaz* line = form->invoice.lines[0];
    // The cases run in this order on one row and leave their values behind. The last ones set a
    // quantity of 3, an empty discount and the largest price, which the range check after the loop
    // needs; reordering them breaks it. A marked text stays as typed, while an accepted one is
    // rewritten, and an empty one counts as 0 without a mark. A dot groups thousands in "1.234,56"
    // but is the decimal sign in "12.5".
    const struct {
        BTextControl* field;
        const char* typed;
        const char* shown;
        bool marked;
        long long hundredths;
    } cases[] = {
        {row->ilosc, "0,333", "0,33", false, 33},
        {row->cenaNetto, "1.234,56", "1234,56", false, 123456},
        {row->cenaNetto, "1 234,56", "1234,56", false, 123456},
        {row->cenaNetto, "1\u00a0234,56", "1234,56", false, 123456},
        {row->cenaNetto, "1\u202f234,5", "1234,50", false, 123450},
        {row->cenaNetto, "12.5", "12,50", false, 1250},
        {row->cenaNetto, "abc", "abc", true, 0},
        {row->ilosc, "x2", "x2", true, 0},
        {row->ilosc, "3", "3", false, 300},
        {row->rabat, "7,5%", "7,50", false, 750},
        {row->rabat, "-", "-", true, 0},
        {row->rabat, "", "", false, 0},
        {row->cenaNetto, "100000000000", "100000000000", true, 0},
        {row->cenaNetto, "99 999 999 999,99", "99999999999,99", false, 9999999999999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field->Name()) + " \"" + c.typed + "\"");
        Retype(c.field, c.typed);
        EXPECT_EQ(harness::Text(c.field), c.shown);
        EXPECT_EQ(c.field->IsMarked(), c.marked);
        // A field that is neither quantity nor price is read as the discount, so a case for
        // another field needs a branch of its own here.
        const Waluta& amount = c.field == row->ilosc       ? line->quantity
                               : c.field == row->cenaNetto ? line->price
                                                           : line->discount;
        EXPECT_EQ(amount.Hundredths(), c.hundredths);
    }

    // 99 999 999 999,99 three times is beyond the range: the figures are refused and marked,
    // and the invoice counts the line as 0 instead of a capped amount.
    EXPECT_TRUE(line->BeyondRange());
    // The quantity and the price are each within the range here; it is their product that is not,
    // so the marks belong on the calculated fields.
    for (BTextControl* figure :
         {row->cenaNettoZRabatem, row->wartoscNetto, row->vat, row->wartoscBrutto}) {
        EXPECT_TRUE(figure->IsMarked()) << figure->Name();
        EXPECT_EQ(harness::Text(figure), "0,00") << figure->Name();
    }
    EXPECT_EQ(form->invoice.totals.gross.Hundredths(), 0);

    // A million złoty at 23 %: the VAT is 230 000,00, not a 32-bit bound.
    Retype(row->ilosc, "1");
    // The discount was left empty by the table above; here it gets a written 0.
    Retype(row->rabat, "0");
    Retype(row->cenaNetto, "1 000 000");
    // The percent sign is accepted in the rate and dropped from both the field and the group's
    // name, so this line later shares its group with " 23 ".
    Retype(row->stawkaVat, "23%");
    EXPECT_EQ(harness::Text(row->stawkaVat), "23");
    // The marks are not permanent: once the line is back within the range, the same field shows
    // its figure unmarked.
    EXPECT_FALSE(row->vat->IsMarked());
    EXPECT_EQ(harness::Text(row->vat), "230000,00");
    EXPECT_EQ(harness::Text(row->wartoscBrutto), "1230000,00");
    const harness::Drawing drawing = harness::DrawnBy(form);
    EXPECT_NE(drawing.AllText().find("milion dwieście trzydzieści tysięcy zł. 00 gr."),
              std::string::npos)
        << drawing.AllText();

    // " 23 ", "23" and "ZW", "zw" are two rate groups, written plainly.
    harness::Click(form->addStuffButton);
    harness::Click(form->addStuffButton);
    harness::Click(form->addStuffButton);
    harness::WaitIdle();
    // The three new rows have no price, yet their rates still take part in the grouping: rows 0
    // and 1 fall under "23", rows 2 and 3 under "zw".
    Retype(form->rows[1]->stawkaVat, " 23 ");
    Retype(form->rows[2]->stawkaVat, "ZW");
    Retype(form->rows[3]->stawkaVat, "zw");
    EXPECT_EQ(harness::Text(form->rows[2]->stawkaVat), "zw");
    // Has to be an ASSERT, because the next two lines read through the entries 0 and 1.
    ASSERT_EQ(form->invoice.vatSumCount, 2);
    EXPECT_STREQ(form->invoice.vatSums[0]->rate.data, "23");
    EXPECT_STREQ(form->invoice.vatSums[1]->rate.data, "zw");
}

// Where two drawn texts' boxes (from a little above the capitals to a little below the
// baseline) overlap, or "" when none do.
std::string Overprinted(const harness::Drawing& drawing) {
    // The box is worked out from the baseline and the font size: a text of size 10 on baseline 320
    // reaches from 312 to 322.
    const auto box = [](const harness::DrawnText& t) {
        return BRect(t.baseline.x, t.baseline.y - 0.8f * t.size, t.baseline.x + t.width,
                     t.baseline.y + 0.2f * t.size);
    };
    // Starting j at i + 1 compares each pair once and no text with itself. The first overlap found
    // is returned, to be shown in the failed check.
    for (size_t i = 0; i < drawing.texts.size(); ++i)
        for (size_t j = i + 1; j < drawing.texts.size(); ++j) {
            const BRect a = box(drawing.texts[i]), b = box(drawing.texts[j]);
            // Blank texts put no ink on the page, so they cannot overprint anything.
            if (drawing.texts[i].text.find_first_not_of(' ') == std::string::npos ||
                drawing.texts[j].text.find_first_not_of(' ') == std::string::npos)
                continue;
            // Half a unit of sideways overlap is allowed, as one text may begin exactly where
            // another ends: the amount to pay is drawn directly after its label, and rounding of
            // the width must not count as a collision.
            if (a.left < b.right - 0.5f && b.left < a.right - 0.5f && a.top < b.bottom &&
                b.top < a.bottom)
                return "\"" + drawing.texts[i].text + "\" and \"" + drawing.texts[j].text + "\"";
        }
    return "";
}

// The amount in words wraps left of the rate sums, the figures keep to their columns however
// long, and the page grows to hold the words: nothing on the form overprints anything.
TEST_F(FakturaLinesTest, TheWordsAndFiguresUnderTheRowsNeverOverprint) {
    // The first two lines of that case come to 1230,00 and 1080,00 gross, 2310 together. Taking
    // this off the third line, which bears no tax, brings the invoice total to LongestWordsZloty()
    // and 57 gr.
    const std::string longest = std::to_string(LongestWordsZloty() - 2310) + ",57";
    // Each line gives name, price, unit, rate, quantity and discount. In the first case 100000 at
    // 23 % is 123000,00 and 50719,97 at 8 % is 54777,57, together 177777,57. A null gross means
    // that the total is not compared.
    const struct {
        const char* what;
        std::vector<LineTexts> lines;
        const char* gross;
    } cases[] = {
        {"177 777,57 zł in 23 % and 8 %",
         {{"A", "100000", "szt.", "23", "1", "0"}, {"B", "50719,97", "szt.", "8", "1", "0"}},
         "177777,57"},
        {"the longest words, three rates",
         {{"A", "1000", "szt.", "23", "1", "0"},
          {"B", "1000", "szt.", "8", "1", "0"},
          {"C", longest, "szt.", "zw", "1", "0"}},
         nullptr},
        {"a thousand million złoty a line",
         {{"A", "1000000000", "szt.", "23", "1", "0"},
          {"B", "1000000000", "szt.", "8", "1", "0"},
          {"C", "99999999999,99", "szt.", "zw", "1", "0"}},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The running program goes first, then its directory, so that each case starts from an
        // empty disk. OpenWithLines uses the same invoice number, hence the same file, each time.
        program.reset();
        std::filesystem::remove_all(".kalmeno");
        FakturaWnd* window = OpenWithLines(c.lines);
        FakturaView* form = window->form;
        // Several rate sums are needed, because they stand beside the words and are what the words
        // could run into.
        ASSERT_GE(form->invoice.vatSumCount, 2);
        if (c.gross != nullptr) {
            EXPECT_STREQ(form->invoice.totals.gross.ToString(false).data, c.gross);
        }
        const harness::Drawing drawing = harness::DrawnBy(form);
        EXPECT_EQ(Overprinted(drawing), "") << drawing.AllText();
        // The words read whole, line after line, and end within the page.
        std::string words;
        float lowest = 0;
        // Picks the lines of the words by position: left edge 50, size 10, baseline below 376. The
        // label of the amount to pay also starts at 50, but its size is 15. With two rows the
        // words begin at 386, with three at 409.
        for (const harness::DrawnText& t : drawing.texts)
            if (t.baseline.x == 50 && t.size == 10 && t.baseline.y > 330 + 23 * 2) {
                words += (words.empty() ? "" : " ") + t.text;
                lowest = std::max(lowest, t.baseline.y);
            }
        // Joining the pieces with single spaces must give the full text back, so a word lost,
        // repeated or split by the wrapping shows up here.
        EXPECT_EQ(words, "Słownie: " + std::string(form->invoice.totals.gross.ToText().data));
        EXPECT_LT(lowest, float(form->GetDataHeight()));
    }
}

// Every recalculation reads every row: also text typed into a row but not yet committed, when
// something else recalculates (goods sent from the store browser).
TEST_F(FakturaLinesTest, EveryRecalculationReadsWhatIsTypedInAnyRow) {
    std::filesystem::create_directories(".kalmeno");
    WriteFile(".kalmeno/towary.dat",
              StoreFile("DB_T", {GoodsRecord("Papier A4", "12,50", "szt.", "22")}));
    Start();
    FakturaWnd* window = NewInvoice();
    FakturaView* form = window->form;
    harness::Click(form->addStuffButton);
    harness::WaitIdle();
    Retype(form->rows[0]->cenaNetto, "10");
    Retype(form->rows[0]->stawkaVat, "7");
    EXPECT_EQ(form->invoice.totals.gross.Hundredths(), 1070);

    // Typed and left uncommitted on purpose; the goods message that follows is what triggers the
    // recalculation.
    Retype(form->rows[0]->ilosc, "3", false);
    BMessage goods(MSG_ADD_GOODS);
    goods.AddInt32("nr", 0);
    Post(window, goods);
    // Adding the goods has read the pending 3 from row 0: 3 times 10,00 plus 7 % is 32,10, and the
    // paper adds 15,25.
    EXPECT_EQ(form->invoice.lines[0]->quantity.Hundredths(), 300);
    EXPECT_EQ(harness::Text(form->rows[0]->wartoscBrutto), "32,10");
    EXPECT_EQ(form->invoice.totals.gross.Hundredths(), 3210 + 1525);

    // Committing the same text again changes nothing; removing a line recalculates the rest.
    harness::Enter(window);
    harness::WaitIdle();
    EXPECT_EQ(form->invoice.totals.gross.Hundredths(), 3210 + 1525);
    Post(window, RemoveLineCode(0));
    // The paper has moved from slot 1 to slot 0, and its row must show its own figures there, not
    // those of the removed line.
    EXPECT_EQ(form->invoice.totals.gross.Hundredths(), 1525);
    EXPECT_EQ(harness::Text(form->rows[0]->wartoscBrutto), "15,25");
}

// Removes from the middle, where the views, the lines, the numbers and the button commands have to
// move together; ExpectPlaced checks these after each removal.
TEST_F(FakturaLinesTest, RemovingRowTwoOfFiveMovesTheRestUpAndRenumbersThem) {
    Start();
    FakturaWnd* window = NewInvoice();
    FakturaView* form = window->form;
    for (int i = 0; i < 5; ++i)
        harness::Click(form->addStuffButton);
    harness::WaitIdle();
    const char* names[] = {"A", "B", "C", "D", "E"};
    for (int i = 0; i < 5; ++i)
        Retype(form->rows[i]->nazwa, names[i]);
    ExpectPlaced(form);
    // Keeps the pointer to "C" to show that a removal moves the line object itself to the next
    // slot up and does not build a new one.
    const Sprzedaz* third = form->invoice.lines[2];

    ASSERT_TRUE(harness::Click(form->rows[1]->removeButton));
    harness::WaitIdle();
    ASSERT_EQ(form->invoice.lineCount, 4);
    ExpectPlaced(form);
    EXPECT_EQ(form->invoice.lines[1], third) << "lines keep their order";
    std::vector<std::string> left;
    for (int i = 0; i < 4; ++i)
        left.push_back(harness::Text(form->rows[i]->nazwa));
    EXPECT_EQ(left, (std::vector<std::string>{"A", "C", "D", "E"}));

    // The moved row's button now removes its new slot: "C" is removed next.
    ASSERT_TRUE(harness::Click(form->rows[1]->removeButton));
    harness::WaitIdle();
    // Had the button kept its old command for slot 2, "D" would have gone and "C" would still be
    // here.
    EXPECT_EQ(harness::Text(form->rows[1]->nazwa), "D");
    ExpectPlaced(form);
}

// A full table refuses the 1001st line; the removal codes run from 1000 (row 0) to 1999
// (row 999); the codes on either side do nothing.
TEST_F(FakturaLinesTest, AThousandLinesFillTheTableAndTheRemovalCodesCoverExactlyThem) {
    Start();
    FakturaWnd* window = NewInvoice();
    FakturaView* form = window->form;
    BMessenger messenger(window);
    // One message more than the table holds. The surplus one must be dropped without disturbing
    // the thousand rows, which ExpectPlaced then checks up to the last slot.
    for (int i = 0; i < 1001; ++i)
        messenger.PostMessage(MSG_ADD_EMPTY_LINE);
    harness::WaitIdle();
    ASSERT_EQ(form->invoice.lineCount, 1000);
    ExpectPlaced(form);

    // The codes next to the valid range are tried while the table is full, so a wrong bound would
    // hit an existing row and change the count.
    Post(window, 999);
    Post(window, 2000);
    EXPECT_EQ(form->invoice.lineCount, 1000);
    const Sprzedaz* second = form->invoice.lines[1];
    // Code 1999 has a line to remove only as long as the table is full, so it comes before the
    // other removals.
    Post(window, 1999);
    EXPECT_EQ(form->invoice.lineCount, 999);
    Post(window, 1000);
    EXPECT_EQ(form->invoice.lineCount, 998);
    // After row 0 is removed, the former second line must be first.
    EXPECT_EQ(form->invoice.lines[0], second);
    ExpectPlaced(form);
    // With 998 lines the filled slots are 0 to 997, so 1998 points at the first empty one: a valid
    // code without a line behind it.
    Post(window, 1998);
    EXPECT_EQ(form->invoice.lineCount, 998) << "an empty slot removes nothing";
}

// Checks the page height and the scroll bars that depend on it, first at the window's initial size
// and then after the user makes it smaller.
TEST_F(FakturaLinesTest, PageHeightAndScrollRangesFollowTheLinesAndRatesAndTheWindowSize) {
    struct Case {
        int lines;
        int rates;
        int height;
    };
    // 668 is the least height: ten lines in two rates still fit in it, while twenty lines in three
    // rates need 890.
    for (const Case& c : {Case{0, 0, 668}, Case{10, 2, 668}, Case{20, 3, 890}}) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines in " + std::to_string(c.rates) + " rates");
        program.reset();
        std::filesystem::remove_all(".kalmeno");
        const char* rates[] = {"22", "7", "zw"};
        std::vector<LineTexts> lines;
        // With no lines the body does not run, so the remainder by zero rates is never taken.
        // Otherwise the rates take turns, and 10 lines in 2 rates use "22" and "7".
        for (int i = 0; i < c.lines; ++i)
            lines.push_back(
                {"T" + std::to_string(i), "1,00", "szt.", rates[i % c.rates], "1,00", "0,00"});
        FakturaWnd* window = OpenWithLines(lines);
        FakturaView* form = window->form;
        EXPECT_EQ(form->invoice.vatSumCount, c.rates);
        EXPECT_EQ(form->GetDataHeight(), c.height);

        auto* scroll = harness::Find<BScrollView>(window, "sv");
        ASSERT_NE(scroll, nullptr);
        BScrollBar* horizontal = scroll->ScrollBar(B_HORIZONTAL);
        BScrollBar* vertical = scroll->ScrollBar(B_VERTICAL);
        // Starts from values that none of the checks expect, so a call that fills nothing in
        // cannot pass as a 0.
        float min = -1, max = -1, small = -1, large = -1;
        horizontal->GetRange(&min, &max);
        EXPECT_EQ(min, 0);
        EXPECT_EQ(max, 0) << "the 686 wide form shows the 680 wide page whole";
        vertical->GetRange(&min, &max);
        // The range is the part of the page that does not fit, plus 20: 283 for the page of 668
        // and 505 for the one of 890. The large step is the visible height.
        EXPECT_EQ(max, c.height - 405 + 20);
        vertical->GetSteps(&small, &large);
        EXPECT_EQ(small, 20);
        EXPECT_EQ(large, 405);

        // A smaller window: the form is 14 narrower and 35 lower than the window.
        ASSERT_TRUE(harness::ResizeByUser(window, 501, 301)); // Bounds() 500 x 300
        harness::WaitIdle();
        horizontal->GetRange(&min, &max);
        // 500 less 14 leaves 486 visible, so 194 of the page's 680 must be scrolled to; unlike the
        // vertical range, this one has no extra 20.
        EXPECT_EQ(max, 680 - 486);
        horizontal->GetSteps(&small, &large);
        EXPECT_EQ(large, 486);
        vertical->GetRange(&min, &max);
        // 300 less 35 leaves 265 visible, which gives 423 for the page of 668 and 645 for the one
        // of 890.
        EXPECT_EQ(max, c.height - 265 + 20);
    }
}

// Rows and buttons stand at their content positions also when the form is scrolled.
TEST_F(FakturaLinesTest, LinesAddedWhileScrolledStandAtTheirContentPositions) {
    Start();
    FakturaWnd* window = NewInvoice();
    FakturaView* form = window->form;
    BMessenger messenger(window);
    for (int i = 0; i < 30; ++i)
        messenger.PostMessage(MSG_ADD_EMPTY_LINE);
    harness::WaitIdle();
    auto* scroll = harness::Find<BScrollView>(window, "sv");
    ASSERT_TRUE(harness::DragScrollBar(scroll->ScrollBar(B_VERTICAL), 600));
    harness::WaitIdle();
    // Scrolling moves the form's Bounds, while the frames of its children stay in content
    // coordinates. A row placed relative to the visible top would be off by these 600.
    ASSERT_EQ(form->Bounds().top, 600);
    ASSERT_TRUE(harness::Click(form->addStuffButton));
    harness::WaitIdle();
    ASSERT_EQ(form->invoice.lineCount, 31);
    // The new row must be at 270 + 23 * 30 = 960, the same as without scrolling.
    ExpectPlaced(form);
    ASSERT_TRUE(harness::Click(form->rows[20]->removeButton));
    harness::WaitIdle();
    EXPECT_EQ(form->invoice.lineCount, 30);
    ExpectPlaced(form);
}

// Checks the drawing piece by piece: texts with their places, size and colour, then the frame
// lines and the filled areas. The lines and fills are compared in drawing order, so reordering
// them in the form's Draw fails here too.
TEST_F(FakturaLinesTest, ThePageShowsHeadingsTotalsRateSumsAndTheAmountInWords) {
    // Net amounts are 37,50, 262,50 (100 raised by 5 %, times 2,5) and 10,00, together 310,00. VAT
    // is 10,45 on the 47,50 at 22 % and 18,38 on B, together 28,83, hence 338,83 to pay.
    FakturaWnd* window = OpenWithLines({{"A", "12,50", "szt.", "22", "3,00", "0,00"},
                                        {"B", "100,00", "godz.", "7", "2,50", "-5,00"},
                                        {"C", "10,00", "szt.", "22", "1,00", "0,00"}});
    FakturaView* form = window->form;
    const harness::Drawing drawing = harness::DrawnBy(form);
    // Height of the three rows; whatever is drawn below the rows moves down by it, while the
    // headings stay.
    const float n = 3 * 23;

    // Figures stand right-aligned under their row fields' columns: x is their right end.
    struct Expected {
        const char* text;
        float x, y, size;
        bool right = false;
    };
    const Expected texts[] = {
        {"Sprzedawca:", 20, 70, 15},
        {"Nabywca:", 320, 70, 15},
        {"Lp", 15, 250, 10},
        {"Nazwa towaru / usługi", 45, 250, 10},
        {"Ilość", 195, 250, 10},
        {"Jed.", 225, 250, 10},
        {"(%)", 315, 260, 10},
        {"Cena jedn.", 355, 250, 10},
        {"%", 475, 250, 10},
        {"Podatek", 505, 250, 10},
        {"z podatkiem", 565, 260, 10},
        {"RAZEM:", 360, 290 + n, 10},
        {"w tym:", 360, 310 + n, 10},
        {"310,00", 466, 290 + n, 10, true},
        {"28,83", 556, 290 + n, 10, true},
        {"338,83", 616, 290 + n, 10, true},
        // rate "22": lines A and C; rate "7": line B, in order of first appearance
        {"47,50", 466, 320 + n, 10, true},
        {"22", 496, 320 + n, 10, true},
        {"10,45", 556, 320 + n, 10, true},
        {"57,95", 616, 320 + n, 10, true},
        {"262,50", 466, 340 + n, 10, true},
        {"7", 496, 340 + n, 10, true},
        {"18,38", 556, 340 + n, 10, true},
        {"280,88", 616, 340 + n, 10, true},
        {"Do zapłaty zł: ", 50, 320 + n, 15},
        {"Słownie: trzysta trzydzieści osiem zł. 83 gr.", 50, 340 + n, 10},
    };
    // A text must match in wording, baseline and x. For right-aligned figures x is compared with
    // start plus width, which depends on the font, hence the small tolerance.
    for (const Expected& e : texts) {
        std::optional<harness::DrawnText> found;
        for (const harness::DrawnText& t : drawing.texts)
            if (t.text == e.text && t.baseline.y == e.y &&
                std::abs((e.right ? t.baseline.x + t.width : t.baseline.x) - e.x) < 0.01f)
                found = t;
        ASSERT_TRUE(found.has_value())
            << e.text << " at " << e.x << ", " << e.y << " in " << drawing.AllText();
        EXPECT_EQ(found->size, e.size) << e.text;
        EXPECT_EQ(found->color, (rgb_color{0, 0, 0, 255})) << e.text;
    }
    // The amount continues where the label ended.
    auto at =
        std::find_if(drawing.texts.begin(), drawing.texts.end(),
                     [&](const harness::DrawnText& t) { return t.text == "Do zapłaty zł: "; });
    ASSERT_NE(at, drawing.texts.end());
    // The amount is expected as the very next text drawn after the label, so there must be one
    // before it is read.
    ASSERT_NE(at + 1, drawing.texts.end());
    EXPECT_EQ((at + 1)->text, "338,83");
    EXPECT_EQ((at + 1)->baseline, BPoint(at->baseline.x + at->width, at->baseline.y));

    // The page frame, its shadow and the background around it; H = 668.
    const std::vector<std::pair<BPoint, BPoint>> frame = {
        {{0, 0}, {660, 0}}, {{660, 0}, {660, 668}}, {{0, 668}, {660, 668}}, {{0, 668}, {0, 0}}};
    ASSERT_EQ(drawing.lines.size(), frame.size());
    for (size_t i = 0; i < frame.size(); ++i) {
        EXPECT_EQ(drawing.lines[i].from, frame[i].first) << i;
        EXPECT_EQ(drawing.lines[i].to, frame[i].second) << i;
    }
    const rgb_color shadow{150, 150, 150, 255}, around{200, 200, 200, 255};
    // The shadow is 10 to the right and below the page, from 669 to 678 for a height of 668. The
    // outer fills run to 10000 so that they cover whatever a window shows beyond the page.
    const std::vector<std::pair<BRect, rgb_color>> fills = {
        {BRect(661, 10, 670, 678), shadow},    {BRect(10, 669, 661, 678), shadow},
        {BRect(661, 0, 670, 9), around},       {BRect(0, 669, 9, 678), around},
        {BRect(0, 679, 10000, 10000), around}, {BRect(670, 0, 10000, 679), around}};
    ASSERT_EQ(drawing.rects.size(), fills.size());
    for (size_t i = 0; i < fills.size(); ++i) {
        EXPECT_EQ(drawing.rects[i].rect, fills[i].first) << i;
        EXPECT_EQ(drawing.rects[i].color, fills[i].second) << i;
        EXPECT_TRUE(drawing.rects[i].filled) << i;
    }
    EXPECT_EQ(form->HighColor(), (rgb_color{0, 0, 0, 255})) << "black again for the next Draw";
}

// Where the keyboard is, as "row:field" for a row's control and the name of any other.
std::string FocusName(FakturaWnd* window) {
    BView* focus = harness::Focus(window);
    if (focus == nullptr)
        return "none";
    FakturaView* form = window->form;
    // Controls have the same names in each row, so the parent view is what tells the rows apart;
    // the slot number goes in front.
    for (int k = 0; k < form->invoice.lineCount; ++k)
        if (focus->Parent() == form->rows[k])
            return std::to_string(k) + ":" + focus->Name();
    return focus->Name();
}

// Tab goes through the header, then each row's fields in column order and its "Usuń", row
// after row, then the two buttons under the rows, as they stand on the page. A new empty line
// takes the keyboard into its name; a row removed by keyboard hands it to the row that takes
// its place, or the one before.
TEST_F(FakturaLinesTest, TheKeyboardGoesRowByRowAndFollowsAddingAndRemoving) {
    FakturaWnd* window = OpenWithLines(
        {{"A", "1,00", "szt.", "23", "1,00", "0,00"}, {"B", "2,00", "szt.", "23", "1,00", "0,00"}});
    FakturaView* form = window->form;
    // This is the last stop of the header, so the first Tab must enter the name of row 0.
    ASSERT_TRUE(harness::Click(form->terminZaplaty));
    harness::WaitIdle();
    std::vector<std::string> order;
    // Two rows of seven stops make 14, the two buttons 16, and the 17th Tab shows that the round
    // starts again at the invoice number. The disabled figures are passed over.
    for (int i = 0; i < 17; ++i) {
        ASSERT_TRUE(harness::Tab(window));
        harness::WaitIdle();
        order.push_back(FocusName(window));
    }
    const std::vector<std::string> row = {"Nazwa", "Ilosc",     "Jednostka", "CenaNetto",
                                          "Rabat", "StawkaVat", "del"};
    std::vector<std::string> expected;
    for (int k = 0; k < 2; ++k)
        for (const std::string& field : row)
            expected.push_back(std::to_string(k) + ":" + field);
    expected.insert(expected.end(), {"AddStuffButton", "Database", "FakturaNr"});
    EXPECT_EQ(order, expected);

    // "Nowy towar/usługa (pusty)" by keyboard and by a click: the new row's name takes the
    // typing.
    ASSERT_TRUE(harness::Tab(window, true));
    // Two steps back from the invoice number: the first goes to "Database", the second to
    // "AddStuffButton".
    ASSERT_TRUE(harness::Tab(window, true));
    harness::WaitIdle();
    ASSERT_EQ(FocusName(window), "AddStuffButton");
    ASSERT_TRUE(harness::PressKey(window, ' '));
    harness::WaitIdle();
    ASSERT_EQ(form->invoice.lineCount, 3);
    EXPECT_EQ(FocusName(window), "2:Nazwa");
    // Goes to whichever control has the focus, so "C" turns up as a line name only if the new row
    // really took the keyboard. No Enter follows; the click on the button must not lose the text.
    ASSERT_TRUE(harness::TypeKeys(window, "C"));
    ASSERT_TRUE(harness::Click(form->addStuffButton));
    harness::WaitIdle();
    ASSERT_EQ(form->invoice.lineCount, 4);
    EXPECT_EQ(FocusName(window), "3:Nazwa");
    ASSERT_TRUE(harness::TypeKeys(window, "D"));
    harness::Enter(window);
    harness::WaitIdle();
    // Reads the names from the invoice lines and not from the fields, so text that was typed but
    // did not reach the line would be missing.
    auto names = [form] {
        std::vector<std::string> out;
        for (int k = 0; k < form->invoice.lineCount; ++k)
            out.push_back(form->invoice.lines[k]->name.data);
        return out;
    };
    ASSERT_EQ(names(), (std::vector<std::string>{"A", "B", "C", "D"}));

    // "Usuń" of B by keyboard: C takes its place and the keyboard.
    ASSERT_TRUE(harness::Click(form->rows[1]->stawkaVat));
    // The button is reached with Tab from the rate field beside it, since clicking it would
    // already remove the row.
    ASSERT_TRUE(harness::Tab(window));
    harness::WaitIdle();
    ASSERT_EQ(FocusName(window), "1:del");
    ASSERT_TRUE(harness::PressKey(window, ' '));
    harness::WaitIdle();
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_EQ(FocusName(window), "1:del");
    // The last row goes: the one before gets the keyboard; with no row left, the button.
    for (const std::vector<std::string>& left :
         {std::vector<std::string>{"A", "C"}, std::vector<std::string>{"A"}}) {
        ASSERT_TRUE(harness::Click(form->rows[form->invoice.lineCount - 1]->stawkaVat));
        ASSERT_TRUE(harness::Tab(window));
        ASSERT_TRUE(harness::PressKey(window, ' '));
        harness::WaitIdle();
        EXPECT_EQ(names(), left);
        // After "D" goes, two lines are left and the focus is on "1:del"; after "C" goes, on
        // "0:del".
        EXPECT_EQ(FocusName(window), std::to_string(left.size() - 1) + ":del");
    }
    // The focus is still on the button of the one remaining row, so Space alone empties the
    // invoice.
    ASSERT_TRUE(harness::PressKey(window, ' '));
    harness::WaitIdle();
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(FocusName(window), "AddStuffButton");
    // With no lines this checks that the table is empty throughout and that the two buttons are
    // back at 270.
    ExpectPlaced(form);
}

} // namespace
