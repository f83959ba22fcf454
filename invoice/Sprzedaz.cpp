#include "invoice/Sprzedaz.h"

// The order is the invoice's: the discount comes off the unit price in whole grosze before
// the quantity is applied, and the VAT is worked out from the line's net value.
void Sprzedaz::Calculate() {
    const Waluta hundred(100);
    vatRate = Waluta(vatRateText);
    const Waluta discountPerUnit = price * discount / hundred;
    netUnitPrice = (price - discountPerUnit).InRange();
    netValue = (netUnitPrice * quantity).InRange();
    vatAmount = (netValue * vatRate / hundred).InRange();
    grossValue = (netValue + vatAmount).InRange();
    // A line with one figure beyond the range counts as 0 as a whole, so that its net, VAT
    // and gross still add up in the totals.
    if (grossValue.BeyondRange())
        netUnitPrice = netValue = vatAmount = Waluta::Refused();
}
