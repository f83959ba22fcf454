#pragma once

#include "invoice/Faktura.h"
#include "platform/BView.h"

#include <ctime>
#include <string>
#include <vector>

class BButton;
class BMessage;
class BScrollView;
class BTextControl;
class KalmenoApp;
class Osoba;
class Towar;
class TowarRecordView;

// The invoice form: one invoice, the controls that edit its header, one row per line item,
// and the drawn page with its headings, totals, VAT sums per rate and the amount in words.
// Everything runs on the invoice window's thread. Header texts reach the invoice only through
// GetDataFromControls, line data only through Recalculate.
class FakturaView : public BView {
public:
    FakturaView(BRect frame, KalmenoApp* app, const char* path);
    ~FakturaView() override;

    void GetDataFromControls();
    void PutAllDataToControls();
    void Lock(bool lock);
    void Unlock();
    void OnGotowka();
    void OnKarta();
    void OnPrzelew();
    // The payment term was edited: marked unless it is a whole number of days, 0 to 3650.
    void OnTerminZmieniony();
    void OnKodPocztowy(int which);
    void SetKontrahent(Osoba* osoba);
    void SetParentScrollView(BScrollView* view);

    void DodajTowar(Towar* towar);
    // "Nowy towar/usługa (pusty)": an empty line, with the keyboard in its name field.
    void DodajPustyTowar();
    void UsunTowar(int index);
    void ZarzadzajTowarami();
    void Recalculate();
    // A keystroke in a field of that row (which may have been removed meanwhile).
    void OnLineEdited(const void* row);
    int GetDataHeight();
    void SetupScrolls(int width, int height);

    // Writes the invoice into the archive and feeds the stores as the switches say. True only
    // when the archive file was written; otherwise the user has been told why and nothing else
    // was done.
    bool Save();
    void SaveAsPattern();
    // Whether the invoice, as the form now holds it, differs from what was last saved, or
    // from what the form started with when it has not been saved yet.
    bool HasUnsavedChanges();
    // A new form that closes without ever having been saved gives its number back to the
    // configuration (written at once), when no later number has been taken meanwhile and
    // the counter still stands where this form left it. Called once, as the window closes.
    void GiveBackNumber();
    // Saves, then prints the invoice as original (0), copy (1) or duplicate (2).
    void Print(int variant);
    // Saves, then writes the invoice as an XML file for the national e-invoice system.
    void ExportKsef();
    // Saves, asks, then has the KSeF thread send the invoice; the answer comes by message.
    void SendToKsef();
    void OnKsefProgress(BMessage* message);
    void OnKsefDone(BMessage* message);
    // True, and the user told why, when KSeF holds the invoice (or may: sent, undecided).
    bool KsefForbidsEditing();

    void Draw(BRect updateRect) override;
    void FrameResized(float width, float height) override;

    KalmenoApp* application;
    bool locked;
    bool ksefBusy = false; // the KSeF thread is sending this invoice

    BTextControl* fakturaNr;
    BTextControl* sprzedawcaNazwa;
    BTextControl* sprzedawcaAdres;
    BTextControl* sprzedawcaKodPocztowy;
    BTextControl* sprzedawcaMiasto;
    BTextControl* sprzedawcaNumer;
    BTextControl* sprzedawcaBank;
    BTextControl* sprzedawcaNumerKonta;
    BTextControl* nabywcaNazwa;
    BTextControl* nabywcaAdres;
    BTextControl* nabywcaKodPocztowy;
    BTextControl* nabywcaMiasto;
    BTextControl* nabywcaNumer;
    BTextControl* sposobZaplaty;
    BTextControl* terminZaplaty;
    BTextControl* miejsce;
    BTextControl* dataWystawienia;
    BTextControl* dataSprzedazy;

    BButton* addStuffButton;
    BButton* database;
    BButton* bazaKontrahentow;
    BButton* gotowka;
    BButton* karta;
    BButton* przelew;

    BScrollView* scrollView;
    Faktura invoice;
    TowarRecordView* rows[Faktura::MaxLines];

    // The archive files this form may replace: the one it was opened from and those it wrote.
    std::vector<std::string> ownFiles;
    // The file the form was opened from when that file is damaged and no copy of it has been
    // kept yet: before the form first writes over it, the damaged original is copied beside
    // it. Empty otherwise.
    std::string damagedFile;
    // The amount due in words as the page shows it, wrapped left of the rate sums; set by
    // Recalculate.
    std::vector<std::string> slownie;

private:
    void DrawFigure(float right, float width, float y, const KLString& text);
    void PrefillNewInvoice(const char* today, time_t now);
    // Takes the next number for this new invoice; false, the user told why, when none can be
    // recorded now (the configuration cannot be written), so the invoice stays unsaved.
    bool TakeNumber();
    // A new invoice that has no number yet, because the configuration could not be written
    // when it was made: it takes one at its first save. The year the number is for.
    bool numberPending = false;
    int numberYear = 0;
    // The invoice's file body as it would be saved now.
    std::string FileBody();
    // Writes the archive file unless that would replace another invoice; tells the user why
    // when it writes nothing.
    bool WriteArchiveFile();
    void FeedStores();
    void ShowKsefProgress(const std::string& text);

    std::string savedBody;          // the file body last saved, or as the form started
    bool everSaved = false;         // an archive file was written by this form
    int takenNumber = 0;            // the number a new form took from the configuration, or 0
    unsigned long long takenAs = 0; // the application's count of numbers taken, after this one
    KLString takenNumberText;       // the number text made of it
};
