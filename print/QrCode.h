#pragma once

#include <string_view>
#include <vector>

// The modules of a QR code, row by row, as libqrencode sets them: no drawing here, the print
// view only paints the dark squares.
struct QrMatrix {
    int size = 0;           // modules along each side; 0 when the text could not be encoded
    std::vector<bool> dark; // size × size, row after row

    bool Dark(int row, int column) const {
        return dark[size_t(row) * size_t(size) + size_t(column)];
    }
};

// The text as a QR code of error correction level M (a code that survives a smudge or a
// fold on paper), in byte mode with the version the text needs.
QrMatrix EncodeQr(std::string_view text);
