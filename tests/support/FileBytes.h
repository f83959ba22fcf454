#pragma once

#include <fstream>
#include <iterator>
#include <string>

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A big-endian word as it stands in a data file, written out by hand so that fixtures do not
// depend on the code under test.
inline std::string Word(unsigned value) {
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return std::string(bytes, 4);
}

// The 12-byte header of a tagged data file followed by its body.
inline std::string DataFile(const std::string& magic, unsigned version, const std::string& body) {
    return magic + Word(version) + Word(unsigned(body.size())) + body;
}

// A tagged string item.
inline std::string Item(const std::string& tag, const std::string& text) {
    return tag + Word(unsigned(text.size())) + text;
}
