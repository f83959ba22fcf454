#pragma once

#include "zestawienie/Zestawienie.h"

#include <string>

// The register as CSV the way Polish spreadsheets open it: UTF-8 with a byte-order mark (so
// that a spreadsheet that guesses the encoding reads the Polish letters right), ";" between
// fields, decimal commas, lines ended by CR LF. One row per document and rate (a correction's
// amounts are its differences), then one row of totals per rate and the overall total. A field
// holding ";", a quotation mark or a line break is quoted, its quotation marks doubled.
std::string ZestawienieDoCsv(const Zestawienie& zestawienie);
