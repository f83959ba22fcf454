/*
 * Lays the register out as a flat list of text rows in display order: documents, totals per rate,
 * overall total. Each document first fills a row with its own columns, which then becomes a
 * problem row, a single row without amounts, or the first of its rate rows. The `rodzaj` of a row
 * tells the reader of the list which kind it is, since blank columns alone would not.
 */
#include "zestawienie/ZestawienieWiersze.h"

namespace {

std::string Amount(const Waluta& amount) {
    return amount.ToString(false).data;
}

// "23" is shown as "23%"; a rate of words ("zw", "np") as it is.
std::string RateText(const std::string& rate) {
    // Without this check an empty rate would pass the loop below and come out as a lone "%".
    if (rate.empty())
        return rate;
    // One character other than a digit, comma or point marks the rate as words: "8,5" becomes
    // "8,5%", "zw" stays "zw".
    for (char c : rate)
        if ((c < '0' || c > '9') && c != ',' && c != '.')
            return rate;
    return rate + "%";
}

} // namespace

std::vector<WierszZestawienia> WierszeZestawienia(const Zestawienie& z) {
    std::vector<WierszZestawienia> rows;
    // The size is an estimate, not a limit: a correction with two rates takes three rows, and the
    // vector then grows.
    rows.reserve(z.pozycje.size() * 2 + z.sumyStawek.size() + 1);
    for (const PozycjaZestawienia& p : z.pozycje) {
        WierszZestawienia document;
        // Where no number is known, the file name identifies the document.
        document.numer = p.numer.empty() ? p.plik : p.numer;
        document.dataWystawienia = p.dataWystawienia;
        document.dataSprzedazy = p.dataSprzedazy;
        document.nabywca = p.nabywca;
        document.nip = p.nipNabywcy;
        document.numerKsef = p.numerKsef;
        // This comes before the rates are looked at, so a document outside the totals shows no
        // amounts here even if it has some.
        if (!p.WSumach()) {
            document.rodzaj = WierszZestawienia::Rodzaj::Problem;
            document.uwagi = p.problem + " (" + p.plik + "), poza sumami";
            rows.push_back(std::move(document));
            continue;
        }
        if (p.stawki.empty()) {
            document.uwagi = p.rodzaj == PozycjaZestawienia::Rodzaj::Korekta
                                 ? "korekta do " + p.korygowana
                                 : "bez pozycji";
            rows.push_back(std::move(document));
            continue;
        }
        bool first = true;
        for (const KwotyStawki& s : p.stawki) {
            // With rates 23 and 8, the first row carries the document's columns and "23%"; the
            // second starts blank and gets only "8%" and its amounts.
            WierszZestawienia row = first ? document : WierszZestawienia{};
            if (!first)
                row.rodzaj = WierszZestawienia::Rodzaj::DalszaStawka;
            row.stawka = RateText(s.stawka);
            row.netto = Amount(s.netto);
            row.vat = Amount(s.vat);
            row.brutto = Amount(s.brutto);
            rows.push_back(std::move(row));
            first = false;
        }
        if (p.rodzaj == PozycjaZestawienia::Rodzaj::Korekta) {
            WierszZestawienia note;
            note.rodzaj = WierszZestawienia::Rodzaj::Uwaga;
            note.uwagi = "korekta do " + p.korygowana;
            rows.push_back(std::move(note));
        }
    }
    for (const KwotyStawki& s : z.sumyStawek) {
        WierszZestawienia row;
        row.rodzaj = WierszZestawienia::Rodzaj::SumaStawki;
        row.numer = "Razem";
        row.stawka = RateText(s.stawka);
        row.netto = Amount(s.netto);
        row.vat = Amount(s.vat);
        row.brutto = Amount(s.brutto);
        rows.push_back(std::move(row));
    }
    // The overall total is added unconditionally, so an empty register still gives one row.
    WierszZestawienia total;
    total.rodzaj = WierszZestawienia::Rodzaj::SumaOgolem;
    total.numer = "Razem ogółem";
    total.netto = Amount(z.razem.netto);
    total.vat = Amount(z.razem.vat);
    total.brutto = Amount(z.razem.brutto);
    rows.push_back(std::move(total));
    return rows;
}

std::string OpisSum(const Zestawienie& z) {
    std::string text = "Dokumentów w sumach: " + std::to_string(z.faktury);
    // The second part appears only when something was left out; with 12 documents and none omitted
    // the text ends at "12".
    if (z.pominiete > 0)
        text += "; nieujętych w sumach (plików nieczytelnych lub z nieczytelną datą): " +
                std::to_string(z.pominiete);
    return text;
}
