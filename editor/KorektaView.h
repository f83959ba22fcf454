#pragma once

#include "invoice/Korekta.h"
#include "platform/BView.h"

#include <memory>
#include <string>
#include <vector>

class BButton;
class BCheckBox;
class BScrollView;
class BTextControl;
class KalmenoApp;
class KorektaPrzedView;
class TowarRecordView;

// The correction form: the reference to the corrected invoice, the seller and the buyer (their
// NIPs cannot be corrected), the reason and the kind of effect, the lines before the correction
// (read only, drawn by a view of their own, since they never change), the lines after it in
// the invoice form's own rows, and the sums before, after and their difference per rate and
// overall, with the difference in words. Everything runs on the window's thread.
class KorektaView : public BView {
public:
    // `number` is the correction's number taken from the series for a new correction, or -1
    // for a saved one opened from the archive (`path`), which stays locked.
    KorektaView(BRect frame, KalmenoApp* app, std::unique_ptr<Korekta> korekta,
                std::vector<Korekta::Wczesniejsza> earlier, int number, const char* path);
    ~KorektaView() override;

    void GetDataFromControls();
    void PutAllDataToControls();
    void DodajPozycje();
    void UsunPozycje(int index);
    void KorektaDoZera();
    // One of the three kinds of effect (Korekta::Skutek) was clicked.
    void WybierzSkutek(int skutek);
    void Recalculate();
    void OnLineEdited(const void* row);
    void SetParentScrollView(BScrollView* view);
    void SetupScrolls(int width, int height);
    int GetDataHeight() const;

    // Checks the correction and writes it into the archive. False, with the user told what to
    // do, when it is refused or cannot be written; nothing is written then.
    bool Save();
    // Saves a new correction first; prints it as original (0), copy (1) or duplicate (2).
    void Print(int variant);
    // Saves a new correction first; writes its KSeF document to a file of the user's choice.
    void ExportKsef();
    // On closing: a number taken for a correction never saved goes back to the series when
    // no later one was taken meanwhile.
    void GiveBackNumber();

    void Draw(BRect updateRect) override;
    void FrameResized(float width, float height) override;

    KalmenoApp* application;
    std::unique_ptr<Korekta> korekta;
    std::vector<Korekta::Wczesniejsza> earlier;
    bool locked;
    bool saved;
    int takenNumber; // -1 when none was taken by this window

    BTextControl* numer;
    BTextControl* miejsce;
    BTextControl* dataWystawienia;
    BTextControl* sprzedawca[7]; // name, address, postal code, town, NIP, bank, account
    BTextControl* nabywca[5];    // name, address, postal code, town, NIP
    BTextControl* przyczyna;
    BCheckBox* skutek[3];
    BTextControl* dataSkutku;
    BButton* nowaPozycja;
    BButton* doZera;
    KorektaPrzedView* przedView;
    BScrollView* scrollView;
    TowarRecordView* rows[Faktura::MaxLines];

private:
    // Rows and lines compact and in place, then recalculated.
    void ArrangeRows();
    float RowsTop() const;
    float TotalsTop() const;
    void Lock();
    // The problem that keeps the correction from being saved, or empty.
    std::string Problem();
    bool WriteFile();

    std::string fOwnFile; // the archive file this form wrote or was opened from
};
