#include "print/QrCode.h"

#include <qrencode.h>

#include <string>

QrMatrix EncodeQr(std::string_view text) {
    QrMatrix matrix;
    const std::string data(text);
    // Byte mode keeps a link's lower-case letters as they are (kanji and alphanumeric modes
    // would not), version 0: the smallest that holds the text.
    QRcode* code = QRcode_encodeString8bit(data.c_str(), 0, QR_ECLEVEL_M);
    if (code == nullptr)
        return matrix;
    matrix.size = code->width;
    matrix.dark.resize(size_t(code->width) * size_t(code->width));
    for (size_t i = 0; i < matrix.dark.size(); ++i)
        matrix.dark[i] = (code->data[i] & 1) != 0; // the low bit is the module's colour
    QRcode_free(code);
    return matrix;
}
