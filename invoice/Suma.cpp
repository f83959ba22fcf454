/*
 * Works amount by amount; Waluta's += carries a refused mark into the sum.
 */
#include "invoice/Suma.h"

void Suma::Zero() {
    net = Waluta();
    vatAmount = Waluta();
    gross = Waluta();
}

Suma& Suma::operator+=(const Suma& other) {
    net += other.net;
    vatAmount += other.vatAmount;
    gross += other.gross;
    return *this;
}
