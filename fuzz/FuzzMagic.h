#pragma once

#include <cstddef>
#include <cstdint>

// The magic an input announces in its first four bytes, so a target reads every kind of file.
inline unsigned InputMagic(const std::uint8_t* data, std::size_t size) {
    unsigned magic = 0;
    for (std::size_t i = 0; i < 4; ++i)
        magic = (magic << 8) | (i < size ? data[i] : 0u);
    return magic;
}
