#include "data/Towar.h"

#include "core/CommandCodes.h"
#include "data/DataIO.h"
#include "data/DataLoader.h"
#include "data/DataSaver.h"
#include "data/EditWindowFactory.h"

void Towar::SaveToFile(DataSaver& saver) {
    saver.AddString(Tag("tNaz"), name);
    saver.AddString(Tag("tCen"), price.ToString(false));
    saver.AddString(Tag("tJed"), unit);
    saver.AddString(Tag("tSVt"), vatRateText);
    saver.AddDword(Tag("tEND"));
}

// Items in any order; the first word that is not one of them (normally "tEND") ends the
// record. A missing item leaves its member as it was.
void Towar::LoadFromFile(DataLoader& loader) {
    while (loader.position < loader.length) {
        switch (loader.GetDword()) {
        case Tag("tNaz"):
            loader.GetString(name);
            break;
        case Tag("tCen"):
            price = Waluta(loader.GetString());
            break;
        case Tag("tJed"):
            loader.GetString(unit);
            break;
        case Tag("tSVt"):
            loader.GetString(vatRateText);
            break;
        default:
            return;
        }
    }
}

// The browser sorts by this text, so the name comes first and the rest is pushed aside.
KLString Towar::GetName() {
    const KLString netto = price.ToString(false);
    return KLString::Joined({name.data, "                              (cena netto: ", netto.data,
                             " zł, VAT: ", vatRateText.data, ", j.m: ", unit.data, ")"});
}

DatabaseEntry* Towar::CreateNewObject() {
    return new Towar();
}

// The price is not searched: a search for an amount would match by accident.
bool Towar::ContainsString(const KLString& what) {
    return name.ContainsString(what) || unit.ContainsString(what) ||
           vatRateText.ContainsString(what);
}

void Towar::MakeDefault() {
    name = KLString("Nowy towar");
    unit = KLString("szt.");
    vatRateText = KLString("22");
}

BWindow* Towar::GetEditWindow() {
    const TowarEditWindowMaker maker = GetTowarEditWindowMaker();
    return maker ? maker(this) : nullptr;
}

uint32 Towar::GetAddMessage() {
    return MSG_ADD_GOODS;
}
