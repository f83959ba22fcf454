#pragma once

#include "data/Towar.h"
#include "invoice/Waluta.h"

// One line of an invoice: the goods, the quantity sold, the discount in percent and the
// figures computed from them.
class Sprzedaz : public Towar {
public:
    // Recomputes vatRate and the four computed figures, rounding to the grosz at every step.
    void Calculate();
    // A figure typed or computed for the line is beyond the range of an amount: the line
    // counts as 0 and its row says so.
    bool BeyondRange() const {
        return price.BeyondRange() || quantity.BeyondRange() || discount.BeyondRange() ||
               grossValue.BeyondRange();
    }

    Waluta quantity;
    Waluta discount; // percent: 15 means 15 %
    Waluta netUnitPrice;
    Waluta netValue;
    Waluta vatAmount;
    Waluta grossValue;
};
