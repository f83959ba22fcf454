#include "invoice/Sprzedaz.h"

// The order is the invoice's: the discount comes off the unit price in whole grosze before
// the quantity is applied, and the VAT is worked out from the line's net value.
void Sprzedaz::Calculate() {
    const Waluta hundred(100);
    vatRate = Waluta(vatRateText);
    const Waluta discountPerUnit = price * discount / hundred;
    netUnitPrice = price - discountPerUnit;
    netValue = netUnitPrice * quantity;
    vatAmount = netValue * vatRate / hundred;
    grossValue = netValue + vatAmount;
}
