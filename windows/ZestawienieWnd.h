#pragma once

#include "platform/BWindow.h"
#include "zestawienie/Zestawienie.h"

#include <string>
#include <vector>

class BCheckBox;
class BListItem;
class BListView;
class BTextControl;
class BView;

// The sales register of a period for the accountant: the period ("Okres", a month by default
// the previous one), by issue or by sale date; every invoice of the archive in it with its
// figures per rate, the totals per rate and overall, and the documents that could not be read;
// exported as CSV ("Eksport CSV…") or printed ("Drukuj…", a printer or "Plik PDF").
//
// The archive is read on the window's own thread: a year of 20,000 invoices takes a fraction
// of a second, while the other windows go on.
class ZestawienieWnd : public BWindow {
public:
    ZestawienieWnd();
    ~ZestawienieWnd() override;

    void MessageReceived(BMessage* message) override;

    // Reads the period from the field and builds the register; a period that cannot be read
    // is told in an alert and the list stays as it was.
    bool Pokaz();
    // Writes the register shown as CSV to `path` with the atomic save; false, told in an
    // alert, when it could not be written.
    bool EksportCsv(const std::string& path);
    void Drukuj();

    BTextControl* okres;
    BCheckBox* wedlugSprzedazy;
    BListView* lista;
    BView* podsumowanie;
    Zestawienie zestawienie;

private:
    void EmptyList();
    std::string Firma();

    std::vector<BListItem*> fItems;
};
