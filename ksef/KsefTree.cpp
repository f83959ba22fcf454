#include "ksef/KsefTree.h"

#include <mutex>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "ksef/KsefDocument.h"
#include "ksef/KsefKorekta.h"
#include "ksef/KsefValues.h"

namespace {

// The exemption basis the document names when a line is exempt. The invoice holds none; an
// exempt line on the invoice of a VAT payer usually rests on the exemptions by kind of goods
// and services of the VAT act, so that article is named (the user may have to be more exact).
constexpr const char* ExemptionBasis = "art. 43 ust. 1 ustawy";

// Where a term counted in days begins: the form's terms count from the day of issue.
constexpr const char* TermStart = "wystawienie faktury";

// Thin wrapper over the libxml2 tree: every element in the FA(3) namespace, text always
// escaped by the library.
class Tree {
public:
    Tree() {
        static std::once_flag once;
        std::call_once(once, [] { xmlInitParser(); });
        doc = xmlNewDoc(BAD_CAST "1.0");
        if (doc) {
            root = xmlNewDocNode(doc, nullptr, BAD_CAST "Faktura", nullptr);
            if (root) {
                ns = xmlNewNs(root, BAD_CAST KSEF_NAMESPACE, nullptr);
                xmlSetNs(root, ns);
                xmlDocSetRootElement(doc, root);
            }
        }
        failed = !doc || !root || !ns;
    }
    ~Tree() {
        if (doc)
            xmlFreeDoc(doc);
    }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    xmlNodePtr Open(xmlNodePtr parent, const char* name) {
        if (failed)
            return nullptr;
        xmlNodePtr node = xmlNewChild(parent, ns, BAD_CAST name, nullptr);
        failed = node == nullptr;
        return node;
    }
    xmlNodePtr Add(xmlNodePtr parent, const char* name, const std::string& value) {
        if (failed)
            return nullptr;
        xmlNodePtr node = xmlNewTextChild(parent, ns, BAD_CAST name, BAD_CAST value.c_str());
        failed = node == nullptr;
        return node;
    }
    void Attribute(xmlNodePtr node, const char* name, const char* value) {
        if (!failed && !xmlNewProp(node, BAD_CAST name, BAD_CAST value))
            failed = true;
    }
    bool Dump(std::string& out) {
        if (failed)
            return false;
        xmlChar* memory = nullptr;
        int size = 0;
        xmlDocDumpFormatMemoryEnc(doc, &memory, &size, "UTF-8", 1);
        if (!memory || size <= 0) {
            if (memory)
                xmlFree(memory);
            return false;
        }
        out.assign(reinterpret_cast<const char*>(memory), size_t(size));
        xmlFree(memory);
        return true;
    }

    xmlDocPtr doc = nullptr;
    xmlNodePtr root = nullptr;
    xmlNsPtr ns = nullptr;
    bool failed = true;
};

void AddAddress(Tree& t, xmlNodePtr parent, const KsefParty& party) {
    xmlNodePtr adres = t.Open(parent, "Adres");
    t.Add(adres, "KodKraju", "PL");
    t.Add(adres, "AdresL1", party.line1);
    if (!party.line2.empty())
        t.Add(adres, "AdresL2", party.line2);
}

void AddHeader(Tree& t, const KsefValues& v) {
    xmlNodePtr naglowek = t.Open(t.root, "Naglowek");
    xmlNodePtr kod = t.Add(naglowek, "KodFormularza", "FA");
    t.Attribute(kod, "kodSystemowy", "FA (3)");
    t.Attribute(kod, "wersjaSchemy", "1-0E");
    t.Add(naglowek, "WariantFormularza", "3");
    t.Add(naglowek, "DataWytworzeniaFa", v.created);
    t.Add(naglowek, "SystemInfo", "Kalmeno");
}

void AddParties(Tree& t, const KsefValues& v) {
    xmlNodePtr podmiot1 = t.Open(t.root, "Podmiot1");
    xmlNodePtr dane1 = t.Open(podmiot1, "DaneIdentyfikacyjne");
    t.Add(dane1, "NIP", v.seller.nip);
    t.Add(dane1, "Nazwa", v.seller.name);
    AddAddress(t, podmiot1, v.seller);

    xmlNodePtr podmiot2 = t.Open(t.root, "Podmiot2");
    xmlNodePtr dane2 = t.Open(podmiot2, "DaneIdentyfikacyjne");
    if (!v.buyer.nip.empty())
        t.Add(dane2, "NIP", v.buyer.nip);
    else
        t.Add(dane2, "BrakID", "1");
    if (!v.buyer.name.empty())
        t.Add(dane2, "Nazwa", v.buyer.name);
    if (!v.buyer.line1.empty())
        AddAddress(t, podmiot2, v.buyer);
    // Neither a subordinate unit of local government nor a member of a VAT group.
    t.Add(podmiot2, "JST", "2");
    t.Add(podmiot2, "GV", "2");
}

void AddSums(Tree& t, xmlNodePtr fa, const KsefValues& v) {
    struct SumFields {
        ksef::RateGroup group;
        const char* net;
        const char* vat;
    };
    static const SumFields sumFields[] = {
        {ksef::RateGroup::Basic, "P_13_1", "P_14_1"},
        {ksef::RateGroup::Reduced1, "P_13_2", "P_14_2"},
        {ksef::RateGroup::Reduced2, "P_13_3", "P_14_3"},
        {ksef::RateGroup::Zero, "P_13_6_1", nullptr},
        {ksef::RateGroup::Exempt, "P_13_7", nullptr},
        {ksef::RateGroup::NotSubject, "P_13_8", nullptr},
    };
    for (const SumFields& f : sumFields) {
        const KsefGroupSum& group = v.groups[int(f.group)];
        if (!group.used)
            continue;
        t.Add(fa, f.net, ksef::Decimal(group.net));
        if (f.vat)
            t.Add(fa, f.vat, ksef::Decimal(group.vat));
    }
    t.Add(fa, "P_15", ksef::Decimal(v.gross));
}

// An ordinary domestic VAT invoice: no cash accounting, no self-billing, no reverse charge, no
// split payment, no new means of transport, no simplified triangular procedure, no margin
// scheme; an exemption only where a line is exempt.
void AddAnnotations(Tree& t, xmlNodePtr fa, const KsefValues& v) {
    xmlNodePtr adnotacje = t.Open(fa, "Adnotacje");
    t.Add(adnotacje, "P_16", "2");
    t.Add(adnotacje, "P_17", "2");
    t.Add(adnotacje, "P_18", "2");
    t.Add(adnotacje, "P_18A", "2");
    xmlNodePtr zwolnienie = t.Open(adnotacje, "Zwolnienie");
    if (v.groups[int(ksef::RateGroup::Exempt)].used) {
        t.Add(zwolnienie, "P_19", "1");
        t.Add(zwolnienie, "P_19A", ExemptionBasis);
    } else {
        t.Add(zwolnienie, "P_19N", "1");
    }
    xmlNodePtr transport = t.Open(adnotacje, "NoweSrodkiTransportu");
    t.Add(transport, "P_22N", "1");
    t.Add(adnotacje, "P_23", "2");
    xmlNodePtr marza = t.Open(adnotacje, "PMarzy");
    t.Add(marza, "P_PMarzyN", "1");
}

// The lines of a correction before it are marked StanPrzed.
void AddLines(Tree& t, xmlNodePtr fa, const std::vector<KsefLine>& lines, bool before = false) {
    for (const KsefLine& line : lines) {
        xmlNodePtr wiersz = t.Open(fa, "FaWiersz");
        t.Add(wiersz, "NrWierszaFa", std::to_string(line.number));
        t.Add(wiersz, "P_7", line.name);
        t.Add(wiersz, "P_8A", line.unit);
        t.Add(wiersz, "P_8B", ksef::Decimal(line.quantity));
        t.Add(wiersz, "P_9A", ksef::Decimal(line.unitPrice));
        t.Add(wiersz, "P_11", ksef::Decimal(line.netValue));
        t.Add(wiersz, "P_12", line.rateCode);
        if (before)
            t.Add(wiersz, "StanPrzed", "1");
    }
}

void AddPayment(Tree& t, xmlNodePtr fa, const KsefPayment& p) {
    if (p.form == ksef::Payment::None && p.account.empty())
        return;
    xmlNodePtr platnosc = t.Open(fa, "Platnosc");
    if (!p.dueDate.empty()) {
        xmlNodePtr termin = t.Open(platnosc, "TerminPlatnosci");
        t.Add(termin, "Termin", p.dueDate);
    } else if (p.termDays >= 0) {
        xmlNodePtr termin = t.Open(platnosc, "TerminPlatnosci");
        xmlNodePtr opis = t.Open(termin, "TerminOpis");
        t.Add(opis, "Ilosc", std::to_string(p.termDays));
        t.Add(opis, "Jednostka", p.termUnit);
        t.Add(opis, "ZdarzeniePoczatkowe", TermStart);
    }
    switch (p.form) {
    case ksef::Payment::Cash:
        t.Add(platnosc, "FormaPlatnosci", "1");
        break;
    case ksef::Payment::Card:
        t.Add(platnosc, "FormaPlatnosci", "2");
        break;
    case ksef::Payment::Transfer:
        t.Add(platnosc, "FormaPlatnosci", "6");
        break;
    case ksef::Payment::Other:
        if (!p.description.empty()) {
            t.Add(platnosc, "PlatnoscInna", "1");
            t.Add(platnosc, "OpisPlatnosci", p.description);
        }
        break;
    case ksef::Payment::None:
        break;
    }
    if (!p.account.empty()) {
        xmlNodePtr rachunek = t.Open(platnosc, "RachunekBankowy");
        t.Add(rachunek, "NrRB", p.account);
        if (!p.bank.empty())
            t.Add(rachunek, "NazwaBanku", p.bank);
    }
}

} // namespace

bool WriteTree(const KsefValues& v, std::string& xml) {
    xml.clear();
    Tree t;
    AddHeader(t, v);
    AddParties(t, v);

    xmlNodePtr fa = t.Open(t.root, "Fa");
    t.Add(fa, "KodWaluty", "PLN");
    t.Add(fa, "P_1", v.issued);
    if (!v.place.empty())
        t.Add(fa, "P_1M", v.place);
    t.Add(fa, "P_2", v.number);
    // The date of sale is stated where it differs from the date of issue.
    if (!v.sold.empty() && v.sold != v.issued)
        t.Add(fa, "P_6", v.sold);
    AddSums(t, fa, v);
    AddAnnotations(t, fa, v);
    t.Add(fa, "RodzajFaktury", "VAT");
    AddLines(t, fa, v.lines);
    AddPayment(t, fa, v.payment);

    if (!t.Dump(xml)) {
        xml.clear();
        return false;
    }
    return true;
}

// A correction: the document of the correction itself, the corrected invoice it names, the
// parties as that invoice had them where the correction changes them, the lines before it
// (StanPrzed) and after it, and the differences as its sums.
bool WriteTree(const KsefKorektaValues& k, std::string& xml) {
    xml.clear();
    const KsefValues& v = k.document;
    Tree t;
    AddHeader(t, v);
    AddParties(t, v);

    xmlNodePtr fa = t.Open(t.root, "Fa");
    t.Add(fa, "KodWaluty", "PLN");
    t.Add(fa, "P_1", v.issued);
    if (!v.place.empty())
        t.Add(fa, "P_1M", v.place);
    t.Add(fa, "P_2", v.number);
    AddSums(t, fa, v);
    KsefValues annotated;
    annotated.groups[int(ksef::RateGroup::Exempt)].used = k.exempt;
    AddAnnotations(t, fa, annotated);
    t.Add(fa, "RodzajFaktury", "KOR");
    if (!k.reason.empty())
        t.Add(fa, "PrzyczynaKorekty", k.reason);
    t.Add(fa, "TypKorekty", std::to_string(k.effect));
    xmlNodePtr dane = t.Open(fa, "DaneFaKorygowanej");
    t.Add(dane, "DataWystFaKorygowanej", k.originalIssued);
    t.Add(dane, "NrFaKorygowanej", k.originalNumber);
    if (!k.originalKsefNumber.empty()) {
        t.Add(dane, "NrKSeF", "1");
        t.Add(dane, "NrKSeFFaKorygowanej", k.originalKsefNumber);
    } else {
        t.Add(dane, "NrKSeFN", "1");
    }
    if (k.sellerChanged) {
        xmlNodePtr podmiot = t.Open(fa, "Podmiot1K");
        xmlNodePtr id = t.Open(podmiot, "DaneIdentyfikacyjne");
        t.Add(id, "NIP", k.sellerBefore.nip);
        t.Add(id, "Nazwa", k.sellerBefore.name);
        AddAddress(t, podmiot, k.sellerBefore);
    }
    if (k.buyerChanged) {
        xmlNodePtr podmiot = t.Open(fa, "Podmiot2K");
        xmlNodePtr id = t.Open(podmiot, "DaneIdentyfikacyjne");
        if (!k.buyerBefore.nip.empty())
            t.Add(id, "NIP", k.buyerBefore.nip);
        else
            t.Add(id, "BrakID", "1");
        if (!k.buyerBefore.name.empty())
            t.Add(id, "Nazwa", k.buyerBefore.name);
        if (!k.buyerBefore.line1.empty())
            AddAddress(t, podmiot, k.buyerBefore);
    }
    // The other date of a correction that takes effect on neither invoice's date.
    if (k.effect == 3 && !k.effectDate.empty()) {
        xmlNodePtr opis = t.Open(fa, "DodatkowyOpis");
        t.Add(opis, "Klucz", "Data skutku korekty");
        t.Add(opis, "Wartosc", k.effectDate);
    }
    AddLines(t, fa, k.before, true);
    AddLines(t, fa, v.lines);

    if (!t.Dump(xml)) {
        xml.clear();
        return false;
    }
    return true;
}
