/*
 * Builds the correction form and keeps its controls, its line rows and the Korekta object in step.
 * rows[i] and korekta->po.lines[i] belong together by index, so the two arrays have to change
 * together. Adding, removing or zeroing lines ends in ArrangeRows, which closes gaps and calls
 * Recalculate; that reads the rows, computes the sums, writes the rows back and asks for a
 * repaint. Draw then paints the headings, the sums and the amount due straight from the Korekta.
 * The vertical layout is derived from the line counts, so controls, painting and scroll range
 * agree.
 */
#include "editor/KorektaView.h"

#include "core/CommandCodes.h"
#include "core/KalmenoApp.h"
#include "editor/KorektaPrzedView.h"
#include "editor/TowarRecordView.h"
#include "platform/BButton.h"
#include "platform/BCheckBox.h"
#include "platform/BMessage.h"
#include "platform/BScrollBar.h"
#include "platform/BScrollView.h"
#include "platform/BTextControl.h"
#include "platform/Toolkit.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// A new line is first put here and then moved forward by ArrangeRows, so this slot is occupied
// only when the form is full.
constexpr int kLastSlot = Faktura::MaxLines - 1;
constexpr float kRowPitch = 23;
constexpr float kPrzedTop = 322;
constexpr float kSumPitch = 16;
constexpr int kMinPageHeight = 668;
constexpr int kContentWidth = 680;
constexpr float kPageWidth = 660;

// In the order of the effect values: entry i stands for effect i + 1, as the check boxes do.
const char* const kSkutki[] = {"z datą faktury pierwotnej", "z datą korekty", "z inną datą"};

KLString Trimmed(const char* text) {
    KLString s(text);
    s.Trim();
    return s;
}

// Command 0 makes a field that sends no message; a negative divider leaves the control's own
// division between label and text.
BTextControl* Field(BRect frame, const char* name, const char* label, uint32 command,
                    float divider = -1) {
    auto* field =
        new BTextControl(frame, name, label, "", command != 0 ? new BMessage(command) : nullptr,
                         B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
    if (divider >= 0)
        field->SetDivider(divider);
    return field;
}

// The order matches the sprzedawca fields; the buyer's fields use only the first five. The index
// is not checked and must be 0 to 6.
KLString* PartyMember(Osoba& party, int i) {
    KLString* members[] = {&party.name,     &party.address, &party.postalCode,   &party.town,
                           &party.idNumber, &party.bank,    &party.accountNumber};
    return members[i];
}

void MoveIfElsewhere(BView* view, float x, float y) {
    if (view->Frame().LeftTop() != BPoint(x, y))
        view->MoveTo(x, y);
}

} // namespace

// A negative number marks a correction opened from the archive: it starts both locked and saved,
// so Save reports success without writing and GiveBackNumber returns nothing to the series.
KorektaView::KorektaView(BRect frame, KalmenoApp* app, std::unique_ptr<Korekta> correction,
                         std::vector<Korekta::Wczesniejsza> before, int number, const char* path)
    : BView(frame, "KorektaView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_FRAME_EVENTS),
      application(app), korekta(std::move(correction)), earlier(std::move(before)),
      locked(number < 0), saved(number < 0), takenNumber(number), scrollView(nullptr),
      fOwnFile(path ? path : "") {
    numer =
        Field(BRect(10, 10, 330, 30), "KorektaNr", "FAKTURA KORYGUJĄCA nr ", MSG_FORM_CHANGED, 150);
    miejsce = Field(BRect(450, 10, 550, 30), "Miejsce", nullptr, MSG_FORM_CHANGED);
    dataWystawienia =
        Field(BRect(555, 10, 650, 30), "DataWystawienia", ", dnia", MSG_FORM_CHANGED, 30);

    const char* labels[] = {"Nazwa :", "Adres :", "Kod, Miasto:", nullptr,
                            "NIP :",   "Bank :",  "Nr konta :"};
    const char* sellerNames[] = {
        "Sprzedawca_Nazwa", "Sprzedawca_Adres", "Sprzedawca_KodPocztowy", "Sprzedawca_Miasto",
        "Sprzedawca_Numer", "Sprzedawca_Bank",  "Sprzedawca_NumerKonta"};
    const char* buyerNames[] = {"Nabywca_Nazwa", "Nabywca_Adres", "Nabywca_KodPocztowy",
                                "Nabywca_Miasto", "Nabywca_Numer"};
    const float rowTops[] = {80, 100, 120, 120, 140, 160, 180};
    for (int i = 0; i < 7; ++i) {
        // Postal code (2) and town (3) share one line: 20 to 130 and 130 to 250. The town has no
        // label of its own, hence no divider. The buyer's fields are the same, 300 points further
        // right.
        const float left = i == 3 ? 130 : 20;
        const float right = i == 2 ? 130 : 250;
        sprzedawca[i] = Field(BRect(left, rowTops[i], right, rowTops[i] + 20), sellerNames[i],
                              labels[i], MSG_FORM_CHANGED, labels[i] ? 60 : -1);
        if (i < 5)
            nabywca[i] = Field(BRect(left + 300, rowTops[i], right + 300, rowTops[i] + 20),
                               buyerNames[i], labels[i], MSG_FORM_CHANGED, labels[i] ? 60 : -1);
    }
    przyczyna =
        Field(BRect(20, 210, 650, 230), "Przyczyna", "Przyczyna korekty:", MSG_FORM_CHANGED, 110);
    // Each box has a command of its own, the base code plus 0, 1 or 2, so the command alone tells
    // which box was clicked.
    for (int i = 0; i < 3; ++i)
        skutek[i] =
            new BCheckBox(BRect(20 + 150 * float(i), 235, 165 + 150 * float(i), 255), "Skutek",
                          kSkutki[i], new BMessage(MSG_KOREKTA_SKUTEK + uint32(i)));
    dataSkutku = Field(BRect(470, 235, 560, 255), "DataSkutku", nullptr, MSG_FORM_CHANGED);
    nowaPozycja = new BButton(BRect(0, 0, 150, 20), "NowaPozycja", "Nowy towar/usługa (pusty)",
                              new BMessage(MSG_ADD_EMPTY_LINE), B_FOLLOW_LEFT | B_FOLLOW_TOP,
                              B_WILL_DRAW | B_NAVIGABLE);
    doZera = new BButton(BRect(0, 0, 120, 20), "DoZera", "Korekta do zera",
                         new BMessage(MSG_KOREKTA_DO_ZERA), B_FOLLOW_LEFT | B_FOLLOW_TOP,
                         B_WILL_DRAW | B_NAVIGABLE);

    AddChild(numer);
    AddChild(miejsce);
    AddChild(dataWystawienia);
    for (int i = 0; i < 7; ++i) {
        AddChild(sprzedawca[i]);
        if (i < 5)
            AddChild(nabywca[i]);
    }
    // A NIP cannot be corrected: a wrong buyer is put right by a correction to zero and a new
    // invoice to the right one.
    sprzedawca[4]->SetEnabled(false);
    nabywca[4]->SetEnabled(false);
    AddChild(przyczyna);
    for (BCheckBox* box : skutek)
        AddChild(box);
    AddChild(dataSkutku);

    przedView = new KorektaPrzedView(kPrzedTop, &korekta->przed);
    AddChild(przedView);
    AddChild(nowaPozycja);
    AddChild(doZera);

    // A null entry means an empty slot to every loop over the rows, so all are cleared before the
    // first row is made.
    std::fill(std::begin(rows), std::end(rows), nullptr);
    for (int i = 0; i < korekta->po.lineCount && i < Faktura::MaxLines; ++i) {
        if (korekta->po.lines[i] == nullptr)
            continue;
        rows[i] = new TowarRecordView(RowsTop(), "TowarRecordView", korekta->po.lines[i]);
        AddChild(rows[i]);
    }
    // ArrangeRows ends in Recalculate, which takes the rows' contents back into the lines, so the
    // controls are filled before it runs.
    PutAllDataToControls();
    ArrangeRows();
    // The flag alone does not disable anything; Lock goes through every control and row, so it
    // comes after all of them exist.
    if (locked)
        Lock();
}

KorektaView::~KorektaView() = default;

// The 58 points hold the "Po korekcie:" heading and the column header that Draw puts between the
// two blocks. With 2 lines before the correction: 322 + 36 + 58 = 416.
float KorektaView::RowsTop() const {
    return kPrzedTop + KorektaPrzedView::HeightFor(korekta->przed.lineCount) + 58;
}

// The 50 points clear the two buttons, which ArrangeRows puts directly under the last row. With
// the rows starting at 416 and 3 lines after the correction: 416 + 69 + 50 = 535.
float KorektaView::TotalsTop() const {
    return RowsTop() + kRowPitch * float(korekta->po.lineCount) + 50;
}

// 28 points lead to the first row of figures, then come one row per rate and one for "Razem", then
// 60 points for the amount due and its words. With the totals at 535 and 2 rates: 535 + 28 + 48 +
// 60 = 671; with 1 rate the sum is 655 and the minimum of 668 applies.
int KorektaView::GetDataHeight() const {
    const float height = TotalsTop() + 28 + kSumPitch * float(korekta->differences.size() + 1) + 60;
    return std::max(int(height), kMinPageHeight);
}

// Covers only the text fields outside the rows. The lines are read by Recalculate and the kind of
// effect is stored by WybierzSkutek at the click, so a caller that needs the whole form up to date
// calls Recalculate as well.
void KorektaView::GetDataFromControls() {
    Korekta& k = *korekta;
    k.number = Trimmed(numer->Text());
    k.placeOfIssue = Trimmed(miejsce->Text());
    k.issueDate = Trimmed(dataWystawienia->Text());
    // Index 4 is the NIP, which is shown but never read back; the buyer's loop stops before it.
    for (int i = 0; i < 7; ++i)
        if (i != 4)
            *PartyMember(k.po.seller, i) = Trimmed(sprzedawca[i]->Text());
    for (int i = 0; i < 4; ++i)
        *PartyMember(k.po.buyer, i) = Trimmed(nabywca[i]->Text());
    k.reason = Trimmed(przyczyna->Text());
    k.effectDate = Trimmed(dataSkutku->Text());
}

void KorektaView::PutAllDataToControls() {
    platform::ToolkitLock lock;
    Korekta& k = *korekta;
    numer->SetText(k.number.data);
    miejsce->SetText(k.placeOfIssue.data);
    dataWystawienia->SetText(k.issueDate.data);
    for (int i = 0; i < 7; ++i)
        sprzedawca[i]->SetText(PartyMember(k.po.seller, i)->data);
    for (int i = 0; i < 5; ++i)
        nabywca[i]->SetText(PartyMember(k.po.buyer, i)->data);
    przyczyna->SetText(k.reason.data);
    for (int i = 0; i < 3; ++i)
        skutek[i]->SetValue(k.effect == i + 1 ? 1 : 0);
    dataSkutku->SetText(k.effectDate.data);
    for (TowarRecordView* row : rows)
        if (row != nullptr)
            row->PutAllDataToControls();
}

void KorektaView::WybierzSkutek(int which) {
    if (locked || which < Korekta::ZDataFakturyPierwotnej || which > Korekta::ZInnaData)
        return;
    korekta->effect = which;
    platform::ToolkitLock lock;
    // All three boxes are set, not just the clicked one, so they act as a single choice: a second
    // click on the chosen box leaves it on.
    for (int i = 0; i < 3; ++i)
        skutek[i]->SetValue(which == i + 1 ? 1 : 0);
}

void KorektaView::DodajPozycje() {
    // With the last slot taken there is no room, and the command does nothing.
    if (locked || korekta->po.lines[kLastSlot] != nullptr)
        return;
    auto* line = new Sprzedaz();
    line->quantity = Waluta(1);
    line->unit = KLString("szt.");
    korekta->po.lines[kLastSlot] = line;
    ++korekta->po.lineCount;
    // The row is made far below the page and gets its real place from ArrangeRows. With 4 lines
    // present, row and line move together from the last slot to index 4.
    rows[kLastSlot] = new TowarRecordView(10000, "TowarRecordView", line);
    AddChild(rows[kLastSlot]);
    ArrangeRows();
}

void KorektaView::UsunPozycje(int index) {
    if (locked || index < 0 || index > kLastSlot || rows[index] == nullptr)
        return;
    // The row works on the line, so it is taken off the form and deleted before the line is freed.
    // Both slots are then cleared and the count lowered, because ArrangeRows uses the count to
    // place the buttons.
    TowarRecordView* row = rows[index];
    RemoveChild(row);
    delete row;
    delete korekta->po.lines[index];
    rows[index] = nullptr;
    korekta->po.lines[index] = nullptr;
    --korekta->po.lineCount;
    ArrangeRows();
}

void KorektaView::KorektaDoZera() {
    if (locked)
        return;
    // Every row goes before DoZera changes the correction, so no row is left pointing at a line
    // from before it. ArrangeRows then has no row to move and only places the buttons and
    // recalculates.
    for (int i = 0; i <= kLastSlot; ++i) {
        if (rows[i] == nullptr)
            continue;
        RemoveChild(rows[i]);
        delete rows[i];
        rows[i] = nullptr;
    }
    korekta->DoZera();
    ArrangeRows();
}

// As the invoice form does: rows and lines move to the front together, in order, each row
// at its place under the lines before the correction.
void KorektaView::ArrangeRows() {
    {
        platform::ToolkitLock lock;
        Faktura& po = korekta->po;
        const float top = RowsTop();
        int k = 0;
        for (int i = 0; i <= kLastSlot; ++i) {
            if (rows[i] == nullptr)
                continue;
            if (i != k) {
                rows[k] = rows[i];
                rows[i] = nullptr;
                po.lines[k] = po.lines[i];
                po.lines[i] = nullptr;
            }
            MoveIfElsewhere(rows[k], 10, top + kRowPitch * float(k));
            rows[k]->SetIndex(k);
            ++k;
        }
        // Taken from the line count, not from k: whoever adds or removes a line must have updated
        // the count before calling.
        const float below = top + kRowPitch * float(po.lineCount);
        MoveIfElsewhere(nowaPozycja, 10, below);
        MoveIfElsewhere(doZera, 170, below);
    }
    Recalculate();
}

void KorektaView::Recalculate() {
    platform::ToolkitLock lock;
    // The order matters: what was typed goes into the lines first, the sums are computed from it,
    // and only then are the rows rewritten. Writing the rows first would discard the user's edits.
    for (TowarRecordView* row : rows)
        if (row != nullptr)
            row->ControlsToData();
    korekta->Calculate();
    for (TowarRecordView* row : rows)
        if (row != nullptr)
            row->DataToControls();
    // The number of lines or rates may have changed the page height. Zeros mean the view's present
    // size.
    SetupScrolls(0, 0);
    // The sums and the amount due are painted by Draw, not held in controls, so they change only
    // with a repaint.
    Invalidate();
}

void KorektaView::OnLineEdited(const void* row) {
    // The pointer is only compared until it is found among the present rows, so a late message
    // from a row already deleted is ignored.
    for (TowarRecordView* present : rows)
        if (present != nullptr && present == row)
            present->Edited();
}

void KorektaView::Lock() {
    // Besides the disabled controls, this flag stops the methods that add, remove or zero lines or
    // choose the effect, and keeps Save from writing.
    locked = true;
    platform::ToolkitLock lock;
    for (BControl* control : {static_cast<BControl*>(numer), static_cast<BControl*>(miejsce),
                              static_cast<BControl*>(dataWystawienia),
                              static_cast<BControl*>(przyczyna), static_cast<BControl*>(dataSkutku),
                              static_cast<BControl*>(nowaPozycja), static_cast<BControl*>(doZera)})
        control->SetEnabled(false);
    for (BTextControl* field : sprzedawca)
        field->SetEnabled(false);
    for (BTextControl* field : nabywca)
        field->SetEnabled(false);
    for (BCheckBox* box : skutek)
        box->SetEnabled(false);
    for (TowarRecordView* row : rows)
        if (row != nullptr)
            row->Lock(true);
}

void KorektaView::SetParentScrollView(BScrollView* view) {
    scrollView = view;
}

void KorektaView::SetupScrolls(int width, int height) {
    // The constructor already recalculates before any scroll view has been set.
    if (scrollView == nullptr)
        return;
    const BRect bounds = Bounds();
    if (width == 0)
        width = int(bounds.right - bounds.left);
    if (height == 0)
        height = int(bounds.bottom - bounds.top);
    if (BScrollBar* bar = scrollView->ScrollBar(B_HORIZONTAL)) {
        bar->SetRange(0, float(std::max(0, kContentWidth - width)));
        bar->SetSteps(20, float(width));
    }
    if (BScrollBar* bar = scrollView->ScrollBar(B_VERTICAL)) {
        // The range is what does not fit, plus a margin of 20: a page of 900 in a view of 600
        // scrolls by 320, and a page that fits gives 0.
        bar->SetRange(0, float(std::max(0, GetDataHeight() - height + 20)));
        bar->SetSteps(20, float(height));
    }
}

void KorektaView::FrameResized(float width, float height) {
    SetupScrolls(int(width), int(height));
}

void KorektaView::Draw(BRect) {
    const Korekta& k = *korekta;
    SetHighColor(0, 0, 0);
    SetFontSize(10);
    std::string reference = "do faktury nr " + std::string(k.originalNumber.data) + " z dnia " +
                            k.originalIssueDate.data;
    if (k.originalKsefNumber.length > 0)
        reference += ",  nr KSeF: " + std::string(k.originalKsefNumber.data);
    DrawString(reference.c_str(), BPoint(20, 50));
    SetFontSize(15);
    DrawString("Sprzedawca:", BPoint(20, 72));
    DrawString("Nabywca:", BPoint(320, 72));
    SetFontSize(10);

    std::string history = "Wcześniejsze korekty tej faktury: ";
    if (earlier.empty())
        history += "brak";
    for (size_t i = 0; i < earlier.size(); ++i) {
        if (i > 0)
            history += ", ";
        history += std::string(earlier[i].number.data) + " z dnia " + earlier[i].issueDate.data;
    }
    DrawString(history.c_str(), BPoint(20, 272));

    SetFontSize(12);
    DrawString("Przed korektą:", BPoint(20, 292));
    SetFontSize(10);
    TowarRecordView::DrawHeader(this, 305);
    const float poHeading = kPrzedTop + KorektaPrzedView::HeightFor(k.przed.lineCount) + 18;
    SetFontSize(12);
    DrawString("Po korekcie:", BPoint(20, poHeading));
    SetFontSize(10);
    TowarRecordView::DrawHeader(this, poHeading + 15);

    // Sums: before, after and the difference, per rate and overall.
    const float top = TotalsTop();
    // Three groups of three: before, after, difference. Group g begins at columns[3 * g], so the
    // VAT of the difference stands at columns[7] = 535.
    const float columns[] = {70, 135, 200, 270, 335, 400, 470, 535, 600};
    DrawString("Stawka", BPoint(20, top));
    DrawString("Przed korektą", BPoint(columns[0], top));
    DrawString("Po korekcie", BPoint(columns[3], top));
    DrawString("Różnica", BPoint(columns[6], top));
    for (int group = 0; group < 3; ++group) {
        DrawString("netto", BPoint(columns[3 * group], top + 12));
        DrawString("VAT", BPoint(columns[3 * group + 1], top + 12));
        DrawString("brutto", BPoint(columns[3 * group + 2], top + 12));
    }
    auto sums = [&](float y, const char* rate, const Suma& before, const Suma& after,
                    const Suma& difference) {
        DrawString(rate, BPoint(20, y));
        // In the same order as the columns, so one index serves both the figure and its place.
        const Waluta* figures[] = {&before.net,     &before.vatAmount,     &before.gross,
                                   &after.net,      &after.vatAmount,      &after.gross,
                                   &difference.net, &difference.vatAmount, &difference.gross};
        for (int i = 0; i < 9; ++i)
            DrawString(figures[i]->ToString(false).data, BPoint(columns[i], y));
    };
    float y = top + 28;
    for (const Korekta::Roznica& d : k.differences) {
        sums(y, d.rate.data, d.przed, d.po, d.roznica);
        y += kSumPitch;
    }
    // The loop has left y one row below the last rate; the amount due and its words are placed
    // from this row too.
    sums(y, "Razem", k.przed.totals, k.po.totals, k.difference);

    // The difference due: to pay when it grows the invoice, to give back when it lessens it.
    const bool back = k.difference.gross.Hundredths() < 0;
    // The sign is told by the label, so the amount is shown without it: -12345 hundredths become
    // "Do zwrotu" with 12345 hundredths. A difference of zero counts as to pay.
    const Waluta due = Waluta::FromHundredths(std::llabs(k.difference.gross.Hundredths()));
    SetFontSize(15);
    const std::string dueText =
        std::string(back ? "Do zwrotu zł: " : "Do zapłaty zł: ") + due.ToString(false).data;
    DrawString(dueText.c_str(), BPoint(50, y + 28));
    SetFontSize(10);
    const std::string words = std::string("Słownie: ") + due.ToText().data;
    DrawString(words.c_str(), BPoint(50, y + 46));

    const float h = float(GetDataHeight());
    StrokeLine(BPoint(0, 0), BPoint(kPageWidth, 0), B_SOLID_HIGH);
    StrokeLine(BPoint(kPageWidth, 0), BPoint(kPageWidth, h), B_SOLID_HIGH);
    StrokeLine(BPoint(0, h), BPoint(kPageWidth, h), B_SOLID_HIGH);
    StrokeLine(BPoint(0, h), BPoint(0, 0), B_SOLID_HIGH);
    // Everything right of and below the frame is covered in grey, since the view may be larger
    // than the page. The frame uses the same height as the scroll range.
    SetHighColor(200, 200, 200);
    FillRect(BRect(kPageWidth + 1, 0, 10000, 10000));
    FillRect(BRect(0, h + 1, kPageWidth, 10000));
    SetHighColor(0, 0, 0);
}
