/*
 * Moves a contractor's seven texts to and from a tagged record. Saving appends each text behind
 * its tag and closes with oEND; loading picks the member by tag, then reads into it. The edit
 * dialog comes from a maker registered at run time.
 */
#include "data/Osoba.h"

#include "core/CommandCodes.h"
#include "data/DataIO.h"
#include "data/DataLoader.h"
#include "data/DataSaver.h"
#include "data/EditWindowFactory.h"

void Osoba::SaveToFile(DataSaver& saver) {
    // An empty field is still written, as its tag and a zero length, so a complete record holds
    // all seven items.
    saver.AddString(Tag("oNaz"), name);
    saver.AddString(Tag("oAdr"), address);
    saver.AddString(Tag("oKod"), postalCode);
    saver.AddString(Tag("oMia"), town);
    saver.AddString(Tag("oIDn"), idNumber);
    saver.AddString(Tag("oBnk"), bank);
    saver.AddString(Tag("oNrK"), accountNumber);
    saver.AddDword(Tag("oEND"));
}

// Items in any order; the first word that is not one of them (normally "oEND") ends the
// record. A missing item leaves its member as it was.
void Osoba::LoadFromFile(DataLoader& loader) {
    while (loader.position < loader.length) {
        KLString* member = nullptr;
        switch (loader.GetDword()) {
        case Tag("oNaz"):
            member = &name;
            break;
        case Tag("oAdr"):
            member = &address;
            break;
        case Tag("oKod"):
            member = &postalCode;
            break;
        case Tag("oMia"):
            member = &town;
            break;
        case Tag("oIDn"):
            member = &idNumber;
            break;
        case Tag("oBnk"):
            member = &bank;
            break;
        case Tag("oNrK"):
            member = &accountNumber;
            break;
        default:
            return;
        }
        // One read serves every known tag; an unknown word has already returned, so member is not
        // null here.
        loader.GetString(*member);
    }
}

KLString Osoba::GetName() {
    // Name "Alfa", town "Opole" and address "Rynek 1" give "Alfa          (Opole, Rynek 1)".
    return KLString::Joined({name.data, "          (", town.data, ", ", address.data, ")"});
}

DatabaseEntry* Osoba::CreateNewObject() {
    return new Osoba();
}

bool Osoba::ContainsString(const KLString& what) {
    return name.ContainsString(what) || address.ContainsString(what) ||
           postalCode.ContainsString(what) || town.ContainsString(what) ||
           idNumber.ContainsString(what) || bank.ContainsString(what) ||
           accountNumber.ContainsString(what);
}

void Osoba::MakeDefault() {
    name = KLString("Nowy kontrahent");
}

BWindow* Osoba::GetEditWindow() {
    const OsobaEditWindowMaker maker = GetOsobaEditWindowMaker();
    // The pointer tested is the local copy that is called, so a registration on another thread
    // cannot come between.
    return maker ? maker(this) : nullptr;
}

uint32 Osoba::GetAddMessage() {
    return MSG_SET_BUYER;
}
