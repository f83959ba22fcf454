#include "ksef/KsefValues.h"

#include "data/Nip.h"
#include "invoice/Faktura.h"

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

// An amount in hundredths as Polish texts write it: "150,00".
std::string PolishDecimal(long long hundredths) {
    std::string text = ksef::Decimal(hundredths);
    text[text.size() - 3] = ',';
    return text;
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

// Reads the invoice's texts into values, listing what cannot be read.
class Reader {
public:
    explicit Reader(std::vector<std::string>& problemList) : problems(problemList) {}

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

    // A text the law requires (VAT act art. 106e ust. 1): listed as missing when it reads
    // as empty.
    void Required(const KLString& text, const std::string& field, int limit, std::string& token,
                  const char* missing) {
        if (Text(text, field, limit, token) && token.empty())
            problems.push_back(field + ": " + missing);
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

    // Name and address of a party, both required for seller and buyer alike (a private
    // person too).
    void Party(const Osoba& osoba, const std::string& who, KsefParty& party) {
        Required(osoba.name, "Nazwa " + who, Text512, party.name, "brak nazwy");
        std::string address, postalCode, town;
        bool readable = Text(osoba.address, "Adres " + who, Text512, address);
        readable = Text(osoba.postalCode, "Kod pocztowy " + who, Text512, postalCode) && readable;
        readable = Text(osoba.town, "Miejscowość " + who, Text512, town) && readable;
        std::string second = postalCode;
        if (!town.empty())
            second += (second.empty() ? "" : " ") + town;
        if (!second.empty()) {
            int characters;
            std::string check;
            ksef::TokenText(KLString(second.c_str()), check, characters);
            if (characters > Text512) {
                problems.push_back("Kod pocztowy i miejscowość " + who + ": tekst dłuższy niż " +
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
        if (readable && address.empty() && postalCode.empty() && town.empty())
            problems.push_back("Adres " + who + ": brak adresu");
    }

    // The one reading of a NIP for seller and buyer: only the buyer may have none.
    void Nip(const KLString& text, const std::string& who, bool mayHaveNone, std::string& nip) {
        const nip::Reading reading = nip::Read(text.data, size_t(text.length));
        if (reading.state == nip::State::Valid) {
            nip = reading.digits;
            return;
        }
        if (reading.state == nip::State::Missing && mayHaveNone)
            return;
        if (reading.state == nip::State::Missing)
            problems.push_back("NIP " + who + ": " + nip::Problem(reading.state));
        else
            problems.push_back("NIP " + who + " " + Shown(text) + ": " +
                               nip::Problem(reading.state));
    }

    std::vector<std::string>& problems;
};

// The seller's account for a transfer: letters and digits only, as the schema's 10 to 34
// characters; an account is digits, or an IBAN: two letters of the country, then digits
// first. False when the text is no account number.
bool AccountNumber(const KLString& text, std::string& account) {
    account.clear();
    for (int i = 0; i < text.length; ++i) {
        const char c = text.data[i];
        if (c == ' ' || c == '-')
            continue;
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
            account.push_back(c);
        else if (c >= 'a' && c <= 'z')
            account.push_back(char(c - 'a' + 'A'));
        else
            return false;
    }
    const size_t first = account.size() > 2 && account[0] >= 'A' && account[1] >= 'A' ? 2 : 0;
    if (account.size() < 10 || account.size() > 34 || account[first] < '0' ||
        account[first] > '9') {
        account.clear();
        return false;
    }
    return true;
}

} // namespace

KsefValues ReadInvoice(const Faktura& faktura, std::time_t createdAt,
                       std::vector<std::string>& problems) {
    KsefValues v;
    Reader r(problems);

    r.Party(faktura.seller, "sprzedawcy", v.seller);
    r.Nip(faktura.seller.idNumber, "sprzedawcy", false, v.seller.nip);
    r.Party(faktura.buyer, "nabywcy", v.buyer);
    r.Nip(faktura.buyer.idNumber, "nabywcy", true, v.buyer.nip);

    if (r.Text(faktura.number, "Numer faktury", Text256, v.number) && v.number.empty())
        problems.push_back("Numer faktury: brak numeru");
    r.Text(faktura.placeOfIssue, "Miejsce wystawienia", Text256, v.place);
    v.issued = r.Date(faktura.issueDate, "Data wystawienia", false, EventFrom);
    v.sold = r.Date(faktura.saleDate, "Data sprzedaży", true, EventFrom);

    // Lines and the sums of their rate groups, in whole grosze straight from the invoice's
    // own line figures.
    bool everyRate = true;
    for (int i = 0; i < faktura.lineCount && i < Faktura::MaxLines; ++i) {
        const Sprzedaz* line = faktura.lines[i];
        if (!line)
            continue;
        const std::string position = "Pozycja " + std::to_string(i + 1);
        KsefLine values;
        values.number = i + 1;
        r.Required(line->name, position + ", nazwa", Text512, values.name, "brak nazwy");
        r.Required(line->unit, position + ", jednostka", Text256, values.unit,
                   "brak jednostki miary");
        const long long discount = line->discount.Hundredths();
        if (discount < 0 || discount > 100 * 100)
            problems.push_back(position + ": rabat " + PolishDecimal(discount) +
                               " % poza zakresem 0–100 %");
        ksef::Rate rate{nullptr, ksef::RateGroup::Basic};
        if (!ksef::RateOf(line->vatRateText, rate)) {
            problems.push_back(position + ": stawka VAT '" + Shown(line->vatRateText) +
                               "' nie ma odpowiednika w KSeF");
            everyRate = false;
            continue;
        }
        values.rateCode = rate.code;
        values.quantity = line->quantity.Hundredths();
        values.unitPrice = line->netUnitPrice.Hundredths();
        values.netValue = line->netValue.Hundredths();
        v.lines.push_back(values);
        KsefGroupSum& group = v.groups[int(rate.group)];
        group.used = true;
        group.net += line->netValue.Hundredths();
        group.vat += line->vatAmount.Hundredths();
        v.gross += line->grossValue.Hundredths();
    }
    // Single lines below zero are allowed (a return within the sale), a negative amount due
    // is not: that is what a correction invoice is for.
    if (everyRate && v.gross < 0)
        problems.push_back("kwota faktury jest ujemna: użyj faktury korygującej");

    ksef::Payment payment;
    if (!ksef::PaymentOf(faktura.paymentMethod, payment)) {
        // Shown as the other texts are: the date text holds whatever the file held.
        problems.push_back("Termin płatności '" + Shown(KLString(payment.badDueDate.c_str())) +
                           "': nie ma takiej daty");
    } else if (payment.form == ksef::Payment::Transfer && !payment.dueDate.empty()) {
        KLString polish(PolishDate(payment.dueDate).c_str());
        payment.dueDate = r.Date(polish, "Termin płatności", false, PaymentFrom);
    }
    v.payment.form = payment.form;
    v.payment.dueDate = payment.dueDate;
    v.payment.termDays = payment.termDays;
    v.payment.termUnit = payment.termUnit;
    if (payment.form == ksef::Payment::Other)
        r.Text(payment.description, "Sposób płatności", Text256, v.payment.description);

    // The account is stated whenever it is one; for a transfer a text that is none would
    // leave the buyer without the account to pay to.
    const KLString& account = faktura.seller.accountNumber;
    if (AccountNumber(account, v.payment.account))
        r.Text(faktura.seller.bank, "Bank sprzedawcy", Text256, v.payment.bank);
    else if (payment.form == ksef::Payment::Transfer && !Blank(account))
        problems.push_back("Rachunek sprzedawcy '" + Shown(account) +
                           "': to nie jest numer rachunku");

    v.created = CreationMoment(createdAt);
    if (v.created.empty() || v.created < CreatedFrom || v.created > CreatedTo)
        problems.push_back("Data wytworzenia dokumentu " + v.created +
                           ": zegar systemu poza zakresem KSeF");
    return v;
}
