#pragma once

#include "core/KLString.h"
#include "invoice/Waluta.h"

// Net, VAT and gross of an invoice or of one VAT rate group, keyed by the rate text.
class Suma {
public:
    // The amounts only; the rate stays.
    void Zero();
    // Adds the amounts without rounding; the rate stays, whatever the other's rate is.
    Suma& operator+=(const Suma& other);

    Waluta net;
    KLString rate; // empty in the sum of the whole invoice
    Waluta vatAmount;
    Waluta gross;
};
