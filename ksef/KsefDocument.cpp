#include "ksef/KsefDocument.h"

#include <cstdio>
#include <mutex>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "core/AtomicFile.h"
#include "data/Nip.h"
#include "invoice/Faktura.h"
#include "ksef/KsefMapping.h"

namespace {

// Limits of the schema's text types, in characters.
constexpr int Text256 = 256;
constexpr int Text512 = 512;

// Dates the schema accepts: events (issue, sale) and payment terms.
constexpr const char* EventFrom = "2006-01-01";
constexpr const char* PaymentFrom = "2016-07-01";
constexpr const char* DatesTo = "2050-01-01";
// The moment a document is made.
constexpr const char* CreatedFrom = "2025-09-01T00:00:00Z";
constexpr const char* CreatedTo = "2050-01-01T23:59:59Z";

// The exemption basis the document names when a line is exempt. The invoice holds none; an
// exempt line on the invoice of a VAT payer usually rests on the exemptions by kind of goods
// and services of the VAT act, so that article is named (the user may have to be more exact).
constexpr const char* ExemptionBasis = "art. 43 ust. 1 ustawy";

// A text of the invoice as a problem message may show it: its bytes when they are valid
// UTF-8 of printable characters, with "?" for anything else.
std::string Shown(const KLString& text) {
    std::string token;
    int characters;
    if (ksef::TokenText(text, token, characters))
        return token;
    std::string shown;
    for (int i = 0; i < text.length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text.data[i]);
        shown.push_back(c >= 0x20 && c < 0x7F ? char(c) : '?');
    }
    return shown;
}

// Nothing but blanks, tabs and line breaks.
bool Blank(const KLString& text) {
    for (int i = 0; i < text.length; ++i)
        if (text.data[i] != ' ' && text.data[i] != '\t' && text.data[i] != '\n' &&
            text.data[i] != '\r')
            return false;
    return true;
}

std::string PolishDate(const std::string& iso) {
    // "yyyy-mm-dd" as "dd.mm.yyyy".
    return iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4);
}

struct GroupSum {
    bool used = false;
    long long net = 0;
    long long vat = 0;
};

// Collects the document's values and the problems of the invoice, then makes the tree.
class Builder {
public:
    explicit Builder(std::vector<std::string>& problemList) : problems(problemList) {}

    // A free text for an element: false when it cannot be held (the problem is listed);
    // an empty result is left to the caller (optional element or a problem of its own).
    bool Text(const KLString& text, const std::string& field, int limit, std::string& token) {
        int characters;
        if (!ksef::TokenText(text, token, characters)) {
            problems.push_back(field + ": niedozwolony znak w tekście");
            token.clear();
            return false;
        }
        if (characters > limit) {
            problems.push_back(field + ": tekst dłuższy niż " + std::to_string(limit) + " znaków");
            token.clear();
            return false;
        }
        return true;
    }

    // A date of the invoice within the schema's range; empty when the text is empty and
    // `optional` allows it.
    std::string Date(const KLString& text, const std::string& field, bool optional,
                     const char* from) {
        std::string iso;
        if (Blank(text) && optional)
            return iso;
        if (Blank(text)) {
            problems.push_back(field + ": brak daty");
            return iso;
        }
        if (!ksef::IsoDate(text, iso)) {
            problems.push_back(field + " '" + Shown(text) + "': nie ma takiej daty");
            iso.clear();
        } else if (iso < from || iso > DatesTo) {
            problems.push_back(field + " " + PolishDate(iso) + ": data poza zakresem KSeF (" +
                               PolishDate(from) + " – " + PolishDate(DatesTo) + ")");
            iso.clear();
        }
        return iso;
    }

    // The ten digits of a NIP the schema accepts: a valid check digit, a tax office code
    // that does not begin with 0 and is not "x00".
    enum NipState { NipMissing, NipNotDigits, NipMistyped, NipImpossible, NipValid };
    static NipState Nip(const KLString& text, std::string& digits) {
        if (Blank(text))
            return NipMissing;
        if (!nip::TenDigits(text.data, digits))
            return NipNotDigits;
        if (!nip::CheckDigitValid(digits))
            return NipMistyped;
        if (digits[0] == '0' || (digits[1] == '0' && digits[2] == '0'))
            return NipImpossible;
        return NipValid;
    }

    std::vector<std::string>& problems;
};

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

struct Party {
    std::string name;
    std::string nip; // empty: no tax number
    std::string line1;
    std::string line2;
    bool readableName = false; // the name could be read, empty or not
};

// Name and address of a party; the NIP is the caller's, seller and buyer differ there.
void ReadParty(Builder& b, const Osoba& osoba, const std::string& who, Party& party) {
    party.readableName = b.Text(osoba.name, "Nazwa " + who, Text512, party.name);
    std::string address, postalCode, town;
    b.Text(osoba.address, "Adres " + who, Text512, address);
    b.Text(osoba.postalCode, "Kod pocztowy " + who, Text512, postalCode);
    b.Text(osoba.town, "Miejscowość " + who, Text512, town);
    std::string second = postalCode;
    if (!town.empty())
        second += (second.empty() ? "" : " ") + town;
    if (!second.empty()) {
        int characters;
        std::string check;
        ksef::TokenText(KLString(second.c_str()), check, characters);
        if (characters > Text512) {
            b.problems.push_back("Kod pocztowy i miejscowość " + who + ": tekst dłuższy niż " +
                                 std::to_string(Text512) + " znaków");
            second.clear();
        }
    }
    if (address.empty()) {
        party.line1 = second;
    } else {
        party.line1 = address;
        party.line2 = second;
    }
}

void AddAddress(Tree& t, xmlNodePtr parent, const Party& party) {
    xmlNodePtr adres = t.Open(parent, "Adres");
    t.Add(adres, "KodKraju", "PL");
    t.Add(adres, "AdresL1", party.line1);
    if (!party.line2.empty())
        t.Add(adres, "AdresL2", party.line2);
}

std::string CreationMoment(std::time_t moment) {
    if (moment == 0)
        moment = std::time(nullptr);
    std::tm utc{};
    if (!gmtime_r(&moment, &utc))
        return std::string();
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return out;
}

struct LineValues {
    std::string name;
    std::string unit;
    ksef::Rate rate{nullptr, ksef::RateGroup::Basic};
    bool rateKnown = false;
};

} // namespace

bool KsefDocument::Build(Faktura& faktura) {
    xml.clear();
    problems.clear();
    faktura.Calculate(true);
    Builder b(problems);

    // Seller: a VAT payer always has a valid NIP.
    Party seller;
    ReadParty(b, faktura.seller, "sprzedawcy", seller);
    if (seller.readableName && seller.name.empty())
        problems.push_back("Nazwa sprzedawcy: brak nazwy");
    if (Blank(faktura.seller.address) && Blank(faktura.seller.postalCode) &&
        Blank(faktura.seller.town))
        problems.push_back("Adres sprzedawcy: brak adresu");
    {
        std::string digits;
        const std::string shown = Shown(faktura.seller.idNumber);
        switch (Builder::Nip(faktura.seller.idNumber, digits)) {
        case Builder::NipMissing:
            problems.push_back("NIP sprzedawcy: brak numeru NIP");
            break;
        case Builder::NipNotDigits:
            problems.push_back("NIP sprzedawcy " + shown + ": to nie jest numer NIP (10 cyfr)");
            break;
        case Builder::NipMistyped:
            problems.push_back("NIP sprzedawcy " + shown + ": błędna cyfra kontrolna");
            break;
        case Builder::NipImpossible:
            problems.push_back("NIP sprzedawcy " + shown + ": nie ma takiego numeru NIP");
            break;
        case Builder::NipValid:
            seller.nip = digits;
            break;
        }
    }

    // Buyer: without a NIP the buyer is one with no tax number, unless the text is a NIP
    // mistyped.
    Party buyer;
    ReadParty(b, faktura.buyer, "nabywcy", buyer);
    {
        std::string digits;
        const std::string shown = Shown(faktura.buyer.idNumber);
        switch (Builder::Nip(faktura.buyer.idNumber, digits)) {
        case Builder::NipMistyped:
            problems.push_back("NIP nabywcy " + shown + ": błędna cyfra kontrolna");
            break;
        case Builder::NipImpossible:
            problems.push_back("NIP nabywcy " + shown + ": nie ma takiego numeru NIP");
            break;
        case Builder::NipValid:
            buyer.nip = digits;
            break;
        default:
            break;
        }
    }

    // Header.
    std::string number, place;
    if (b.Text(faktura.number, "Numer faktury", Text256, number) && number.empty())
        problems.push_back("Numer faktury: brak numeru");
    b.Text(faktura.placeOfIssue, "Miejsce wystawienia", Text256, place);
    const std::string issued = b.Date(faktura.issueDate, "Data wystawienia", false, EventFrom);
    const std::string sold = b.Date(faktura.saleDate, "Data sprzedaży", true, EventFrom);

    // Lines and the sums of their rate groups, in whole grosze straight from the invoice's
    // own line figures.
    GroupSum groups[6];
    long long gross = 0;
    std::vector<LineValues> lines(size_t(faktura.lineCount > 0 ? faktura.lineCount : 0));
    for (int i = 0; i < faktura.lineCount && i < Faktura::MaxLines; ++i) {
        const Sprzedaz* line = faktura.lines[i];
        if (!line)
            continue;
        const std::string position = "Pozycja " + std::to_string(i + 1);
        LineValues& values = lines[size_t(i)];
        b.Text(line->name, position + ", nazwa", Text512, values.name);
        b.Text(line->unit, position + ", jednostka", Text256, values.unit);
        values.rateKnown = ksef::RateOf(line->vatRateText, values.rate);
        if (!values.rateKnown) {
            problems.push_back(position + ": stawka VAT '" + Shown(line->vatRateText) +
                               "' nie ma odpowiednika w KSeF");
            continue;
        }
        GroupSum& group = groups[int(values.rate.group)];
        group.used = true;
        group.net += line->netValue.Hundredths();
        group.vat += line->vatAmount.Hundredths();
        gross += line->grossValue.Hundredths();
    }

    ksef::Payment payment;
    if (!ksef::PaymentOf(faktura.paymentMethod, payment)) {
        // Shown as the other texts are: the date text holds whatever the file held.
        problems.push_back("Termin płatności '" + Shown(KLString(payment.badDueDate.c_str())) +
                           "': nie ma takiej daty");
    } else if (payment.form == ksef::Payment::Transfer && !payment.dueDate.empty()) {
        KLString polish(PolishDate(payment.dueDate).c_str());
        payment.dueDate = b.Date(polish, "Termin płatności", false, PaymentFrom);
    }
    std::string paymentText;
    if (payment.form == ksef::Payment::Other)
        b.Text(payment.description, "Sposób płatności", Text256, paymentText);

    std::string account, bank;
    {
        // The seller's account for a transfer: letters and digits only, as the schema's
        // 10 to 34 characters; a text that is no account number is left out.
        // An account is digits, or an IBAN: two letters of the country, then digits first.
        const KLString& text = faktura.seller.accountNumber;
        bool plain = true;
        for (int i = 0; i < text.length; ++i) {
            const char c = text.data[i];
            if (c == ' ' || c == '-')
                continue;
            if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
                account.push_back(c);
            else if (c >= 'a' && c <= 'z')
                account.push_back(char(c - 'a' + 'A'));
            else
                plain = false;
        }
        const size_t first = account.size() > 2 && account[0] >= 'A' && account[1] >= 'A' ? 2 : 0;
        if (!plain || account.size() < 10 || account.size() > 34 || account[first] < '0' ||
            account[first] > '9')
            account.clear();
        if (!account.empty())
            b.Text(faktura.seller.bank, "Bank sprzedawcy", Text256, bank);
    }

    const std::string created = CreationMoment(createdAt);
    if (created.empty() || created < CreatedFrom || created > CreatedTo)
        problems.push_back("Data wytworzenia dokumentu " + created +
                           ": zegar systemu poza zakresem KSeF");

    if (!problems.empty())
        return false;

    // The tree, in the order of the schema.
    Tree t;
    xmlNodePtr naglowek = t.Open(t.root, "Naglowek");
    xmlNodePtr kod = t.Add(naglowek, "KodFormularza", "FA");
    t.Attribute(kod, "kodSystemowy", "FA (3)");
    t.Attribute(kod, "wersjaSchemy", "1-0E");
    t.Add(naglowek, "WariantFormularza", "3");
    t.Add(naglowek, "DataWytworzeniaFa", created);
    t.Add(naglowek, "SystemInfo", "Kalmeno");

    xmlNodePtr podmiot1 = t.Open(t.root, "Podmiot1");
    xmlNodePtr dane1 = t.Open(podmiot1, "DaneIdentyfikacyjne");
    t.Add(dane1, "NIP", seller.nip);
    t.Add(dane1, "Nazwa", seller.name);
    AddAddress(t, podmiot1, seller);

    xmlNodePtr podmiot2 = t.Open(t.root, "Podmiot2");
    xmlNodePtr dane2 = t.Open(podmiot2, "DaneIdentyfikacyjne");
    if (!buyer.nip.empty())
        t.Add(dane2, "NIP", buyer.nip);
    else
        t.Add(dane2, "BrakID", "1");
    if (!buyer.name.empty())
        t.Add(dane2, "Nazwa", buyer.name);
    if (!buyer.line1.empty())
        AddAddress(t, podmiot2, buyer);
    // Neither a subordinate unit of local government nor a member of a VAT group.
    t.Add(podmiot2, "JST", "2");
    t.Add(podmiot2, "GV", "2");

    xmlNodePtr fa = t.Open(t.root, "Fa");
    t.Add(fa, "KodWaluty", "PLN");
    t.Add(fa, "P_1", issued);
    if (!place.empty())
        t.Add(fa, "P_1M", place);
    t.Add(fa, "P_2", number);
    // The date of sale is stated where it differs from the date of issue.
    if (!sold.empty() && sold != issued)
        t.Add(fa, "P_6", sold);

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
        const GroupSum& group = groups[int(f.group)];
        if (!group.used)
            continue;
        t.Add(fa, f.net, ksef::Decimal(group.net));
        if (f.vat)
            t.Add(fa, f.vat, ksef::Decimal(group.vat));
    }
    t.Add(fa, "P_15", ksef::Decimal(gross));

    // An ordinary domestic VAT invoice: no cash accounting, no self-billing, no reverse
    // charge, no split payment, no new means of transport, no simplified triangular
    // procedure, no margin scheme; an exemption only where a line is exempt.
    xmlNodePtr adnotacje = t.Open(fa, "Adnotacje");
    t.Add(adnotacje, "P_16", "2");
    t.Add(adnotacje, "P_17", "2");
    t.Add(adnotacje, "P_18", "2");
    t.Add(adnotacje, "P_18A", "2");
    xmlNodePtr zwolnienie = t.Open(adnotacje, "Zwolnienie");
    if (groups[int(ksef::RateGroup::Exempt)].used) {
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
    t.Add(fa, "RodzajFaktury", "VAT");

    for (int i = 0; i < faktura.lineCount && i < Faktura::MaxLines; ++i) {
        const Sprzedaz* line = faktura.lines[i];
        if (!line)
            continue;
        const LineValues& values = lines[size_t(i)];
        xmlNodePtr wiersz = t.Open(fa, "FaWiersz");
        t.Add(wiersz, "NrWierszaFa", std::to_string(i + 1));
        if (!values.name.empty())
            t.Add(wiersz, "P_7", values.name);
        if (!values.unit.empty())
            t.Add(wiersz, "P_8A", values.unit);
        t.Add(wiersz, "P_8B", ksef::Decimal(line->quantity.Hundredths()));
        t.Add(wiersz, "P_9A", ksef::Decimal(line->netUnitPrice.Hundredths()));
        t.Add(wiersz, "P_11", ksef::Decimal(line->netValue.Hundredths()));
        t.Add(wiersz, "P_12", values.rate.code);
    }

    if (payment.form != ksef::Payment::None || !account.empty()) {
        xmlNodePtr platnosc = t.Open(fa, "Platnosc");
        if (!payment.dueDate.empty()) {
            xmlNodePtr termin = t.Open(platnosc, "TerminPlatnosci");
            t.Add(termin, "Termin", payment.dueDate);
        }
        switch (payment.form) {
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
            if (!paymentText.empty()) {
                t.Add(platnosc, "PlatnoscInna", "1");
                t.Add(platnosc, "OpisPlatnosci", paymentText);
            }
            break;
        case ksef::Payment::None:
            break;
        }
        if (!account.empty()) {
            xmlNodePtr rachunek = t.Open(platnosc, "RachunekBankowy");
            t.Add(rachunek, "NrRB", account);
            if (!bank.empty())
                t.Add(rachunek, "NazwaBanku", bank);
        }
    }

    if (!t.Dump(xml)) {
        xml.clear();
        problems.push_back("Nie można zbudować dokumentu KSeF: brak pamięci");
        return false;
    }
    return true;
}

bool KsefDocument::Export(Faktura& faktura, const char* path) {
    return Build(faktura) && Write(path);
}

bool KsefDocument::Write(const char* path) {
    if (xml.empty()) {
        if (problems.empty())
            problems.push_back("Nie zbudowano dokumentu KSeF");
        return false;
    }
    int error = 0;
    if (!WriteFileAtomically(path, {xml}, error)) {
        problems.push_back(std::string("Nie można zapisać pliku ") + (path ? path : "") + ": " +
                           WriteFailureReason(error));
        return false;
    }
    return true;
}
