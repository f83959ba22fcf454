#pragma once

#include "zestawienie/Zestawienie.h"

#include <string>
#include <vector>

// The register as the rows of its table, for the window's list and the printed pages: one row
// per document and rate (the document's own columns on its first row only; a correction's
// rows hold its differences and are followed by a row naming the invoice it corrects), a row
// for each document left out of the totals saying why, then one row of totals per rate and
// the overall total.
struct WierszZestawienia {
    enum class Rodzaj { Dokument, DalszaStawka, Uwaga, Problem, SumaStawki, SumaOgolem };

    Rodzaj rodzaj = Rodzaj::Dokument;
    std::string numer;
    std::string dataWystawienia;
    std::string dataSprzedazy;
    std::string nabywca;
    std::string nip;
    std::string numerKsef;
    std::string stawka;
    std::string netto;
    std::string vat;
    std::string brutto;
    std::string uwagi;
};

std::vector<WierszZestawienia> WierszeZestawienia(const Zestawienie& zestawienie);

// The line under the table: how many documents the totals hold and how many were left out.
std::string OpisSum(const Zestawienie& zestawienie);
