/*
 * Reverses a word's bytes in place; a second call restores it.
 */
#include "data/DataIO.h"

void DataIO::InvertDWORD(unsigned& value) {
    // 0x11223344 becomes 0x44332211.
    value = ((value & 0x000000FFu) << 24) | ((value & 0x0000FF00u) << 8) |
            ((value & 0x00FF0000u) >> 8) | ((value & 0xFF000000u) >> 24);
}
