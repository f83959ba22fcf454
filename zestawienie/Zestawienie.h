#pragma once

#include "invoice/Waluta.h"
#include "zestawienie/Okres.h"

#include <functional>
#include <string>
#include <vector>

// Net, VAT and gross of one VAT rate, in one document or in the whole register.
struct KwotyStawki {
    std::string stawka; // the rate text as the invoice groups it ("23", "zw")
    Waluta netto;
    Waluta vat;
    Waluta brutto;

    void Dodaj(const KwotyStawki& other);
};

// One document of the register: an invoice with its own per-rate sums, or an archive file
// that could not be read, listed by its file name so that it is never silently missing.
struct PozycjaZestawienia {
    enum class Rodzaj { Faktura, Korekta, Nieczytelna };

    Rodzaj rodzaj = Rodzaj::Faktura;
    std::string plik; // the file's name in the archive
    std::string numer;
    std::string dataWystawienia;
    std::string dataSprzedazy;
    std::string nabywca;
    std::string nipNabywcy;
    std::string numerKsef;
    std::string korygowana; // of a correction: the corrected invoice's number and date
    // An invoice's own sums per rate; a correction's differences per rate (after minus
    // before), so that the totals hold what the corrections changed.
    std::vector<KwotyStawki> stawki;
    KwotyStawki razem; // the document's totals (its rate text empty)
    // Why the document is outside the totals: "plik uszkodzony", an unreadable date.
    std::string problem;

    bool WSumach() const { return problem.empty(); }
};

// The sales register of a period: every archived invoice and correction whose issue (or sale)
// date lies in it, invoices in number order and then corrections in theirs, with each one's
// figures per rate exactly as the document itself computes them, and the totals per rate and
// overall.
//
// A correction counts in the period of its own date, not of the invoice it corrects: it is
// booked when it is issued. By sale date, a correction counts by the sale date of the corrected
// invoice as the correction states it.
//
// The archive holds each invoice as "fvat_<number>.fvt" and each correction as
// "fkor_<number>.fkr"; the register reads exactly those files, each once. Other files of the
// archive folder (the copies kept of damaged files, a temporary file a killed save left) are
// no documents of their own and are passed over.
class Zestawienie {
public:
    Okres okres;
    bool wedlugDatySprzedazy = false;
    std::vector<PozycjaZestawienia> pozycje;
    std::vector<KwotyStawki> sumyStawek; // numeric rates from the highest, then the others
    KwotyStawki razem;
    int faktury = 0; // invoices and corrections in the totals
    // Documents listed but left out of the totals: files that could not be read, and
    // invoices whose date cannot be read (they may belong to the period or not).
    int pominiete = 0;

    // Reads the archive folder `directory` and builds the register of `okres`. A damaged
    // file whose date could still be read counts for its period; one whose date is lost is
    // listed in every period. False, with the register empty, when the folder cannot be read
    // or `cancelled` said true.
    bool Zbierz(const char* directory, const Okres& okresZestawienia, bool wgDatySprzedazy,
                const std::function<bool()>& cancelled = {}, int threads = 0);
};

// The rate groups in the register's order: numeric rates from the highest, then the rest by
// their text.
bool StawkaPrzed(const std::string& a, const std::string& b);
