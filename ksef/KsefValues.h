#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "ksef/KsefMapping.h"

class Faktura;

// What a KSeF document states, read out of an invoice as plain values: every text already as
// the schema's token, every amount in whole grosze. Reading decides what the document says
// and lists what it cannot say; writing the tree from these values then only follows the
// schema's order.
struct KsefParty {
    std::string name;
    std::string nip; // the ten digits; empty: a buyer with no tax number (BrakID)
    std::string line1;
    std::string line2;
};

struct KsefLine {
    int number = 0; // the line's position on the invoice, from 1
    std::string name;
    std::string unit;
    long long quantity = 0;  // hundredths
    long long unitPrice = 0; // net, after the discount
    long long netValue = 0;
    const char* rateCode = "";
};

struct KsefGroupSum {
    bool used = false;
    long long net = 0;
    long long vat = 0;
};

struct KsefPayment {
    ksef::Payment::Form form = ksef::Payment::None;
    std::string dueDate;     // ISO date, or empty
    int termDays = -1;       // a term in days instead of a date, -1 when none
    std::string termUnit;    // "dni"
    std::string description; // for another form
    std::string account;     // letters and digits only; empty: none stated
    std::string bank;
};

struct KsefValues {
    std::string created; // DataWytworzeniaFa
    KsefParty seller;
    KsefParty buyer;
    std::string number;
    std::string place; // empty: not stated
    std::string issued;
    std::string sold; // empty: not stated
    std::vector<KsefLine> lines;
    KsefGroupSum groups[6]; // by ksef::RateGroup
    long long gross = 0;
    KsefPayment payment;
};

// Reads the (recalculated) invoice into the values of its document. Every problem that keeps
// the invoice from being stated goes to `problems` (Polish, one per field, in the order of the
// invoice); the values are only meant to be written when there is none.
KsefValues ReadInvoice(const Faktura& faktura, std::time_t createdAt,
                       std::vector<std::string>& problems);
