/*
 * Builds the invoice form and moves header data between its controls and the invoice it holds. The
 * constructor creates the controls, fills the invoice either from the configuration with a freshly
 * taken number or from an archive file, then makes the line rows and shows the result. After that,
 * edits go from the controls to the invoice through GetDataFromControls, and stored data go back
 * through PutAllDataToControls. The payment and postal code handlers change a control first and
 * then read the whole header, while SetKontrahent changes the invoice first and then redraws the
 * controls. Configuration data are read under the application's dataLock, and an archived invoice
 * starts locked until Unlock lets it be edited.
 */
#include "editor/FakturaView.h"

#include "core/CommandCodes.h"
#include "core/KalmenoApp.h"
#include "editor/TowarRecordView.h"
#include "invoice/TerminPlatnosci.h"
#include "platform/BAlert.h"
#include "platform/BButton.h"
#include "platform/BMessage.h"
#include "platform/BScrollBar.h"
#include "platform/BScrollView.h"
#include "platform/BTextControl.h"
#include "platform/Toolkit.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// "%02i.%02i.%04i" of the local date at the moment given.
KLString DateText(time_t moment) {
    tm local{};
    localtime_r(&moment, &local);
    char text[32];
    // tm_mon counts from 0 and tm_year from 1900, hence the additions: mday 5, mon 0, year 125
    // gives "05.01.2025".
    std::snprintf(text, sizeof text, "%02i.%02i.%04i", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900);
    return KLString(text);
}

// Uses the same local time conversion as DateText, so for one moment the year here is the year in
// the date text, even when UTC is still in the old year.
int YearOf(time_t moment) {
    tm local{};
    localtime_r(&moment, &local);
    return local.tm_year + 1900;
}

// A field holding nothing but blanks comes out with length 0, which is how OnKodPocztowy
// recognises a town not filled in.
KLString Trimmed(const char* text) {
    KLString s(text);
    s.Trim();
    return s;
}

// Command 0 creates the control without an invocation message, as the payment term needs. A
// negative divider keeps the control's own default; 0 or more sets the width given to the label.
BTextControl* HeaderField(BRect frame, const char* name, const char* label, const char* text,
                          uint32 command, float divider = -1) {
    auto* field =
        new BTextControl(frame, name, label, text, command != 0 ? new BMessage(command) : nullptr,
                         B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
    if (divider >= 0)
        field->SetDivider(divider);
    return field;
}

BButton* FormButton(BRect frame, const char* name, const char* label, uint32 command) {
    return new BButton(frame, name, label, new BMessage(command), B_FOLLOW_LEFT | B_FOLLOW_TOP,
                       B_WILL_DRAW | B_NAVIGABLE);
}

} // namespace

// A null path means a new invoice; any other path opens an archived one. The order matters:
// controls first, then invoice data, then rows, then display and calculation, and the saved state
// last.
FakturaView::FakturaView(BRect frame, KalmenoApp* app, const char* path)
    : BView(frame, "FakturaView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_FRAME_EVENTS),
      application(app), locked(false), scrollView(nullptr) {
    const time_t now = time(nullptr);
    const KLString today = DateText(now);

    fakturaNr =
        HeaderField(BRect(10, 10, 200, 30), "FakturaNr", "FAKTURA VAT nr ", "", MSG_FORM_CHANGED);
    miejsce = HeaderField(BRect(450, 10, 550, 30), "Miejsce", nullptr, "", MSG_FORM_CHANGED);
    dataWystawienia = HeaderField(BRect(555, 10, 650, 30), "DataWystawienia", ", dnia", today.data,
                                  MSG_FORM_CHANGED, 30);
    dataSprzedazy = HeaderField(BRect(450, 30, 650, 60), "DataSprzedazy",
                                "Data Sprzedaży:", today.data, MSG_FORM_CHANGED);
    sprzedawcaNazwa = HeaderField(BRect(20, 80, 250, 100), "Sprzedawca_Nazwa", "Nazwa :", "",
                                  MSG_FORM_CHANGED, 60);
    sprzedawcaAdres = HeaderField(BRect(20, 100, 250, 120), "Sprzedawca_Adres", "Adres :", "",
                                  MSG_FORM_CHANGED, 60);
    // The two postal codes carry their own message codes instead of MSG_FORM_CHANGED, so the
    // receiver can tell them from an ordinary edit and from each other, and look up the right
    // town.
    sprzedawcaKodPocztowy = HeaderField(BRect(20, 120, 130, 140), "Sprzedawca_KodPocztowy",
                                        "Kod, Miasto:", "", MSG_POSTAL_CODE_1, 60);
    sprzedawcaMiasto =
        HeaderField(BRect(130, 120, 250, 140), "Sprzedawca_Miasto", nullptr, "", MSG_FORM_CHANGED);
    sprzedawcaNumer = HeaderField(BRect(20, 140, 250, 160), "Sprzedawca_Numer", "Nr ident. :", "",
                                  MSG_FORM_CHANGED, 60);
    sprzedawcaBank = HeaderField(BRect(20, 160, 250, 180), "Sprzedawca_Bank", "Bank :", "",
                                 MSG_FORM_CHANGED, 60);
    sprzedawcaNumerKonta = HeaderField(BRect(20, 180, 250, 200), "Sprzedawca_NumerKonta",
                                       "Nr konta :", "", MSG_FORM_CHANGED, 60);
    nabywcaNazwa =
        HeaderField(BRect(320, 80, 550, 100), "Nabywca_Nazwa", "Nazwa :", "", MSG_FORM_CHANGED, 60);
    nabywcaAdres = HeaderField(BRect(320, 100, 550, 120), "Nabywca_Adres", "Adres :", "",
                               MSG_FORM_CHANGED, 60);
    nabywcaKodPocztowy = HeaderField(BRect(320, 120, 430, 140), "Nabywca_KodPocztowy",
                                     "Kod, miasto:", "", MSG_POSTAL_CODE_2, 60);
    nabywcaMiasto =
        HeaderField(BRect(430, 120, 550, 140), "Nabywca_Miasto", nullptr, "", MSG_FORM_CHANGED);
    nabywcaNumer = HeaderField(BRect(320, 140, 550, 160), "Nabywca_Numer", "Nr ident. :", "",
                               MSG_FORM_CHANGED, 60);
    bazaKontrahentow = FormButton(BRect(570, 100, 630, 140), "BazaKontrahentow", "Z bazy...",
                                  MSG_SHOW_CONTRACTORS);
    sposobZaplaty = HeaderField(BRect(320, 180, 600, 200), "SposobZaplaty", "Sposób zapłaty :", "",
                                MSG_FORM_CHANGED, 85);
    gotowka = FormButton(BRect(405, 200, 428, 220), "Gotowka", "G", MSG_PAY_CASH);
    karta = FormButton(BRect(430, 200, 453, 220), "Karta", "K", MSG_PAY_CARD);
    przelew = FormButton(BRect(455, 200, 478, 220), "Przelew", "P", MSG_PAY_TRANSFER);
    terminZaplaty =
        HeaderField(BRect(480, 200, 600, 220), "TerminZaplaty", "Termin (dni) :", "7", 0);
    // The term sends a message while it is being edited, not when it is committed, so its mark can
    // follow the typing. The field belongs to the form only: GetDataFromControls does not read it,
    // and its value reaches the invoice solely as the date OnPrzelew writes into the payment
    // method.
    terminZaplaty->SetModificationMessage(new BMessage(MSG_TERM_EDITED));
    addStuffButton = FormButton(BRect(0, 0, 150, 20), "AddStuffButton", "Nowy towar/usługa (pusty)",
                                MSG_ADD_EMPTY_LINE);
    database = FormButton(BRect(0, 0, 75, 20), "Database", "Z bazy...", MSG_SHOW_GOODS);

    // Once added, the controls belong to this view and go with it, so the destructor has nothing
    // to delete. The order here is also the order of the children: the two goods buttons come last
    // so that rows can be inserted ahead of them.
    for (BView* control : std::initializer_list<BView*>{fakturaNr,
                                                        miejsce,
                                                        dataWystawienia,
                                                        dataSprzedazy,
                                                        sprzedawcaNazwa,
                                                        sprzedawcaAdres,
                                                        sprzedawcaKodPocztowy,
                                                        sprzedawcaMiasto,
                                                        sprzedawcaNumer,
                                                        sprzedawcaBank,
                                                        sprzedawcaNumerKonta,
                                                        nabywcaNazwa,
                                                        nabywcaAdres,
                                                        nabywcaKodPocztowy,
                                                        nabywcaMiasto,
                                                        nabywcaNumer,
                                                        bazaKontrahentow,
                                                        sposobZaplaty,
                                                        gotowka,
                                                        karta,
                                                        przelew,
                                                        terminZaplaty,
                                                        addStuffButton,
                                                        database})
        AddChild(control);

    // The array has no initial value of its own. A null entry means "no row here", and the loops
    // over rows depend on that, so this must precede the first use.
    std::fill(std::begin(rows), std::end(rows), nullptr);

    if (path == nullptr) {
        PrefillNewInvoice(today.data, now);
    } else {
        // A file that does not load leaves what was read before the fault; the form shows it,
        // and tells the user that it is not the whole invoice. A file that is gone (removed
        // since the archive listed it) has nothing to keep and opens empty, as before.
        const bool whole = invoice.LoadFromFile(path, false); // from the archive: no link followed
        // With an error_code the filesystem calls report trouble here instead of throwing, so a
        // path that cannot be resolved does not abort the making of the form.
        std::error_code ignored;
        // The path is made absolute, with "." and ".." and links resolved, so that one file has
        // one spelling in ownFiles however it was reached.
        ownFiles.push_back(
            std::filesystem::weakly_canonical(std::filesystem::absolute(path, ignored), ignored)
                .string());
        if (!whole && std::filesystem::exists(path, ignored)) {
            damagedFile = ownFiles.back();
            const std::string text = "Plik " + std::filesystem::path(path).filename().string() +
                                     " jest uszkodzony: pokazano to, co dało się odczytać.";
            (new BAlert("Kalmeno", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
                        B_WARNING_ALERT))
                ->Go(nullptr);
        }
    }

    // The count comes from the invoice and the second bound from the size of rows; both are needed
    // to stay inside the array. A missing line leaves its row null, so rows[i] belongs to
    // invoice.lines[i] without any shifting.
    for (int i = 0; i < invoice.lineCount && i < Faktura::MaxLines; ++i) {
        if (invoice.lines[i] == nullptr)
            continue;
        rows[i] = new TowarRecordView(170, "TowarRecordView", invoice.lines[i]);
        // Inserted before the button rather than appended, which keeps the rows in line order
        // between the header controls and the goods buttons.
        AddChild(rows[i], addStuffButton);
    }

    // The fields must show the invoice before Recalculate runs, because line data travel from the
    // rows to the invoice there.
    PutAllDataToControls();
    Recalculate();
    ZarzadzajTowarami();
    if (path != nullptr)
        Lock(true);
    // Taken only after filling and recalculating, so that changes made by those steps themselves
    // do not count as the user's unsaved edits.
    savedBody = FileBody();
}

FakturaView::~FakturaView() = default;

// The taken number is written to the configuration file at once, so that a program killed
// before its shut-down save cannot hand the same number out again. When that write fails the
// number is still taken in memory (this run hands it out once), but a crash before a good save
// would hand it out again: the user is told, without waiting for an answer (the window that
// asked for this form must not be held). When the configuration may not be written at all
// (left alone at start), no number is taken: the form stays without one until a save finds
// the configuration writable.
//
// The clock is read once for the form (`now`): the dates and the number's year agree even
// when the form is made at the stroke of the New Year.
void FakturaView::PrefillNewInvoice(const char* today, time_t now) {
    {
        // The lock covers just the copying of the seller's data. It is released at the end of this
        // block, before TakeNumber calls the application and possibly raises alerts.
        Guard guard(application->dataLock);
        const KLConfig& config = application->config;
        invoice.seller.name = config.sNaz;
        invoice.seller.address = config.sAdr;
        invoice.seller.postalCode = config.sKdP;
        invoice.seller.town = config.sMia;
        invoice.seller.idNumber = config.sNID;
        invoice.seller.bank = config.sBnk;
        invoice.seller.accountNumber = config.sKnt;
        invoice.placeOfIssue = config.fMie;
    }
    invoice.saleDate = today;
    invoice.issueDate = today;
    // The year and the pending flag are set before TakeNumber, which prints the year into the
    // number and clears the flag on success. If no number can be taken the flag stays true, so the
    // result need not be checked here.
    numberYear = YearOf(now);
    numberPending = true;
    TakeNumber();
}

// Sets invoice.number but not the fakturaNr control. PutAllDataToControls must follow before the
// next GetDataFromControls, or the old text of the control would replace the new number; the
// constructor calls it after PrefillNewInvoice.
bool FakturaView::TakeNumber() {
    const KalmenoApp::TakenNumber taken = application->TakeInvoiceNumber();
    auto tell = [](const std::string& text) {
        (new BAlert("Błąd", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
                    B_WARNING_ALERT))
            ->Go(nullptr);
    };
    // Leaves before any member is changed: numberPending stays true and the invoice keeps no
    // number, so a later attempt starts from the same state.
    if (taken.blocked) {
        tell("Numeru faktury nie można zapisać: " + taken.why +
             ". Dopóki konfiguracji nie da się zapisać, faktura nie dostanie numeru i nie "
             "można jej zapisać. Usuń przyczynę (np. przywróć prawo odczytu pliku albo przenieś "
             "go w inne miejsce), potem zapisz fakturę ponownie.");
        return false;
    }
    if (!taken.recorded)
        tell(std::string("Nie udało się zapisać numeru następnej faktury w pliku "
                         ".kalmeno/config.dat (") +
             taken.why +
             "): sprawdź miejsce na dysku i prawo zapisu. Jeśli program zostanie przerwany "
             "przed zapisem danych, ten sam numer może zostać wydany ponownie.");
    // Neither this warning nor the one above ends the method, so both can appear for one number,
    // and the number is used all the same.
    if (taken.last)
        tell("Faktura dostała ostatni możliwy numer (" + std::to_string(KLConfig::MaxNumber) +
             "). Numerację trzeba ustawić od nowa: następna faktura dostałaby numer " +
             std::to_string(KLConfig::MinNumber) +
             "; ustaw numer następnej faktury w oknie „Konfiguracja”.");
    char number[32];
    // Pads the number to five digits: 42 taken for 2025 becomes "00042/2025".
    std::snprintf(number, sizeof number, "%05i/%04i", taken.number, numberYear);
    invoice.number = number;
    numberPending = false;
    // The number, its serial and its text are remembered apart from the invoice, because the user
    // can retype invoice.number through the form. GiveBackNumber needs to know what was really
    // taken.
    takenNumber = taken.number;
    takenAs = taken.serial;
    takenNumberText = invoice.number;
    return true;
}

// Overwrites the whole header with the trimmed texts of the controls. The buyer's bank and account
// number have no control, so they keep what SetKontrahent or the loaded file gave them.
void FakturaView::GetDataFromControls() {
    invoice.number = Trimmed(fakturaNr->Text());
    invoice.seller.name = Trimmed(sprzedawcaNazwa->Text());
    invoice.seller.address = Trimmed(sprzedawcaAdres->Text());
    invoice.seller.postalCode = Trimmed(sprzedawcaKodPocztowy->Text());
    invoice.seller.town = Trimmed(sprzedawcaMiasto->Text());
    invoice.seller.idNumber = Trimmed(sprzedawcaNumer->Text());
    invoice.seller.bank = Trimmed(sprzedawcaBank->Text());
    invoice.seller.accountNumber = Trimmed(sprzedawcaNumerKonta->Text());
    invoice.buyer.name = Trimmed(nabywcaNazwa->Text());
    invoice.buyer.address = Trimmed(nabywcaAdres->Text());
    invoice.buyer.postalCode = Trimmed(nabywcaKodPocztowy->Text());
    invoice.buyer.town = Trimmed(nabywcaMiasto->Text());
    invoice.buyer.idNumber = Trimmed(nabywcaNumer->Text());
    invoice.paymentMethod = Trimmed(sposobZaplaty->Text());
    invoice.saleDate = Trimmed(dataSprzedazy->Text());
    invoice.issueDate = Trimmed(dataWystawienia->Text());
    invoice.placeOfIssue = Trimmed(miejsce->Text());
}

// The reverse of GetDataFromControls: each header field it covers is replaced by the invoice's
// value. Text typed but not yet read into the invoice is lost, so read the controls first when it
// matters.
void FakturaView::PutAllDataToControls() {
    platform::ToolkitLock lock;
    fakturaNr->SetText(invoice.number.data);
    sprzedawcaNazwa->SetText(invoice.seller.name.data);
    sprzedawcaAdres->SetText(invoice.seller.address.data);
    sprzedawcaKodPocztowy->SetText(invoice.seller.postalCode.data);
    sprzedawcaMiasto->SetText(invoice.seller.town.data);
    sprzedawcaNumer->SetText(invoice.seller.idNumber.data);
    sprzedawcaBank->SetText(invoice.seller.bank.data);
    sprzedawcaNumerKonta->SetText(invoice.seller.accountNumber.data);
    nabywcaNazwa->SetText(invoice.buyer.name.data);
    nabywcaAdres->SetText(invoice.buyer.address.data);
    nabywcaKodPocztowy->SetText(invoice.buyer.postalCode.data);
    nabywcaMiasto->SetText(invoice.buyer.town.data);
    nabywcaNumer->SetText(invoice.buyer.idNumber.data);
    sposobZaplaty->SetText(invoice.paymentMethod.data);
    dataSprzedazy->SetText(invoice.saleDate.data);
    dataWystawienia->SetText(invoice.issueDate.data);
    miejsce->SetText(invoice.placeOfIssue.data);
    for (TowarRecordView* row : rows)
        if (row != nullptr)
            row->PutAllDataToControls();
}

// Works in both directions, disabling or enabling the header controls and the rows together. The
// flag is kept as well because disabled controls do not stop a direct call such as SetKontrahent,
// which tests it.
void FakturaView::Lock(bool lock) {
    locked = lock;
    platform::ToolkitLock toolkit;
    for (BControl* control : std::initializer_list<BControl*>{fakturaNr,
                                                              sprzedawcaNazwa,
                                                              sprzedawcaAdres,
                                                              sprzedawcaKodPocztowy,
                                                              sprzedawcaMiasto,
                                                              sprzedawcaNumer,
                                                              sprzedawcaBank,
                                                              sprzedawcaNumerKonta,
                                                              nabywcaNazwa,
                                                              nabywcaAdres,
                                                              nabywcaKodPocztowy,
                                                              nabywcaMiasto,
                                                              nabywcaNumer,
                                                              sposobZaplaty,
                                                              terminZaplaty,
                                                              miejsce,
                                                              dataWystawienia,
                                                              dataSprzedazy,
                                                              addStuffButton,
                                                              database,
                                                              bazaKontrahentow,
                                                              gotowka,
                                                              karta,
                                                              przelew})
        control->SetEnabled(!lock);
    for (TowarRecordView* row : rows)
        if (row != nullptr)
            row->Lock(lock);
}

// The way to unlock at the user's request: KsefForbidsEditing has already told the user why when
// it returns true, so nothing more is said here. Calling Lock(false) directly would skip that
// check.
void FakturaView::Unlock() {
    if (KsefForbidsEditing())
        return;
    Lock(false);
}

void FakturaView::OnGotowka() {
    // Only the control is set; the invoice receives the text through GetDataFromControls, together
    // with any other header edits. OnKarta and OnPrzelew work the same way.
    sposobZaplaty->SetText("Gotówka");
    GetDataFromControls();
}

void FakturaView::OnKarta() {
    sposobZaplaty->SetText("Karta");
    GetDataFromControls();
}

// A term that is no whole number of days from 0 to 3650 fills no date: a wrong due date on
// an invoice is worse than none. The field's mark shows why.
void FakturaView::OnPrzelew() {
    int days = 0;
    const bool term = CzytajTerminPlatnosci(terminZaplaty->Text(), days);
    // Set on both outcomes, so a valid term also clears a mark left by an earlier bad one.
    terminZaplaty->SetMarked(!term);
    if (!term)
        return;
    // The term is counted in seconds from the moment of the press: 7 days adds 604800, so a press
    // at noon on 5 March 2025 gives "Przelew, termin: 12.03.2025".
    const time_t due = time(nullptr) + time_t(days) * 86400;
    KLString text("Przelew, termin: ");
    text.Add(DateText(due).data);
    sposobZaplaty->SetText(text.data);
    GetDataFromControls();
}

// Changes the mark alone and discards the parsed days. A payment method already filled in keeps
// its old date until the transfer button is pressed again.
void FakturaView::OnTerminZmieniony() {
    int days = 0;
    terminZaplaty->SetMarked(!CzytajTerminPlatnosci(terminZaplaty->Text(), days));
}

// Takes 1 for the seller and 2 for the buyer; other values do nothing.
void FakturaView::OnKodPocztowy(int which) {
    if (which != 1 && which != 2)
        return;
    BTextControl* codeField = which == 1 ? sprzedawcaKodPocztowy : nabywcaKodPocztowy;
    BTextControl* townField = which == 1 ? sprzedawcaMiasto : nabywcaMiasto;
    // A town already entered is left alone, even when it does not match the code.
    if (Trimmed(townField->Text()).length == 0) {
        const KLString code = Trimmed(codeField->Text());
        KLString town;
        bool found;
        {
            Guard guard(application->dataLock);
            // The test of uKod comes first, so with the option off no lookup is made. Both the
            // option and the lookup are read under the lock, which is released before the control
            // is touched.
            found = application->config.uKod == 1 && application->ZnajdzKod(code, town);
        }
        if (found)
            townField->SetText(town.data);
    }
    // Runs whether or not a town was found, because the edited code itself still has to reach the
    // invoice.
    GetDataFromControls();
}

// Does nothing for a null contractor or a locked form. The fields are taken over at once and the
// pointer is not kept, so later changes to the contractor do not alter this invoice.
void FakturaView::SetKontrahent(Osoba* osoba) {
    if (osoba == nullptr || locked)
        return;
    invoice.buyer.name = osoba->name;
    invoice.buyer.address = osoba->address;
    invoice.buyer.postalCode = osoba->postalCode;
    invoice.buyer.town = osoba->town;
    invoice.buyer.idNumber = osoba->idNumber;
    // The form shows neither of these two, so this assignment is their only way from the
    // contractor into the invoice.
    invoice.buyer.bank = osoba->bank;
    invoice.buyer.accountNumber = osoba->accountNumber;
    PutAllDataToControls();
}

// Only remembers the view, which is null until this is called.
void FakturaView::SetParentScrollView(BScrollView* view) {
    scrollView = view;
}
