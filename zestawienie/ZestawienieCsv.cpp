/*
 * Turns a gathered register into one CSV string, calculating nothing: the amounts and totals are
 * taken as they stand in the register. Row joins the fields, and Field quotes those that need it.
 * Each row passes twelve fields, blank ones included, so a new column must be added to every Row
 * call or the columns shift.
 */
#include "zestawienie/ZestawienieCsv.h"

#include <initializer_list>

namespace {

// For example, a;"b" is written as "a;""b""", while text with none of these characters goes out
// unchanged.
void Field(std::string& out, const std::string& text) {
    if (text.find_first_of(";\"\r\n") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void Row(std::string& out, std::initializer_list<std::string> fields) {
    bool first = true;
    for (const std::string& field : fields) {
        // The separator depends on position, not on content, so empty fields still hold their
        // column.
        if (!first)
            out += ';';
        first = false;
        Field(out, field);
    }
    out += "\r\n";
}

std::string Amount(const Waluta& amount) {
    return amount.ToString(false).data;
}

} // namespace

std::string ZestawienieDoCsv(const Zestawienie& z) {
    std::string out = "\xEF\xBB\xBF";
    Row(out, {"Rodzaj", "Numer", "Data wystawienia", "Data sprzedaży", "Nabywca", "NIP nabywcy",
              "Numer KSeF", "Stawka VAT", "Netto", "VAT", "Brutto", "Uwagi"});
    for (const PozycjaZestawienia& p : z.pozycje) {
        const char* const kRodzaje[] = {"faktura", "korekta", "plik nieczytelny"};
        // The labels are indexed by the enum's value, so they must keep the order of Rodzaj, and a
        // new kind needs a label here.
        const std::string rodzaj = kRodzaje[int(p.rodzaj)];
        std::string uwagi;
        if (p.rodzaj == PozycjaZestawienia::Rodzaj::Korekta)
            uwagi = "korekta do " + p.korygowana + ", kwoty to różnice";
        if (!p.problem.empty())
            uwagi += (uwagi.empty() ? "" : ", ") + p.problem + " (" + p.plik + "), poza sumami";
        // A document without rates still gets one row, with blank amounts, so that it stays
        // listed.
        if (p.stawki.empty()) {
            Row(out, {rodzaj, p.numer, p.dataWystawienia, p.dataSprzedazy, p.nabywca, p.nipNabywcy,
                      p.numerKsef, "", "", "", "", uwagi});
            continue;
        }
        // The document's columns and remark repeat on each rate row, so every row can be sorted or
        // filtered by itself.
        for (const KwotyStawki& s : p.stawki)
            Row(out,
                {rodzaj, p.numer, p.dataWystawienia, p.dataSprzedazy, p.nabywca, p.nipNabywcy,
                 p.numerKsef, s.stawka, Amount(s.netto), Amount(s.vat), Amount(s.brutto), uwagi});
    }
    const std::string period = z.okres.Opis();
    for (const KwotyStawki& s : z.sumyStawek)
        Row(out, {"razem", period, "", "", "", "", "", s.stawka, Amount(s.netto), Amount(s.vat),
                  Amount(s.brutto), ""});
    std::string note = "dokumentów: " + std::to_string(z.faktury);
    // This adds a ";" to the note, which makes Field quote it.
    if (z.pominiete > 0)
        note += "; nieujętych w sumach (nieczytelnych): " + std::to_string(z.pominiete);
    Row(out, {"razem", period, "", "", "", "", "", "ogółem", Amount(z.razem.netto),
              Amount(z.razem.vat), Amount(z.razem.brutto), note});
    return out;
}
