#include "data/DataSaver.h"

#include "core/AtomicFile.h"
#include "core/BulkMemory.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr int InitialCapacity = 10240;
constexpr int Spare = 1024;
constexpr size_t HeaderSize = 12;

void PutWord(unsigned char* at, unsigned value) {
    at[0] = static_cast<unsigned char>(value >> 24);
    at[1] = static_cast<unsigned char>(value >> 16);
    at[2] = static_cast<unsigned char>(value >> 8);
    at[3] = static_cast<unsigned char>(value);
}

} // namespace

// The start-up of the program recognises what a killed save left by this pattern.
std::string DataSaver::TemporaryName(const std::string& path, unsigned number) {
    return AtomicTemporaryName(path, number);
}

DataSaver::DataSaver()
    : buffer(new (std::nothrow) unsigned char[InitialCapacity]),
      capacity(buffer ? InitialCapacity : 0), length(0), failed(buffer == nullptr) {}

DataSaver::~DataSaver() {
    Free(buffer, capacity);
}

// A large buffer gets pages of its own, as the loader's (BulkMemory): touched one by one
// while a store of 100,000 goods is appended, its pages cost thousands of faults.
unsigned char* DataSaver::Allocate(int size) {
    if (size >= MappedSize)
        return static_cast<unsigned char*>(MapBulk(size_t(size)));
    return new (std::nothrow) unsigned char[size_t(size)];
}

void DataSaver::Free(unsigned char* block, int size) {
    if (block && size >= MappedSize)
        UnmapBulk(block, size_t(size));
    else
        delete[] block;
}

void DataSaver::Realloc(int size) {
    if (size < capacity)
        return;
    unsigned char* grown = Allocate(size);
    if (!grown) {
        failed = true;
        return;
    }
    if (length > 0)
        std::memcpy(grown, buffer, length);
    Free(buffer, capacity);
    buffer = grown;
    capacity = size;
}

// The buffer at least doubles at each growth, so a body of any size is copied a bounded
// number of times in all (a fixed step would copy it again every step: a save of 100,000
// goods took seconds). The bytes of the file do not depend on the capacity.
void DataSaver::CheckSize(int count) {
    if (count < 0 || count > INT_MAX - Spare - length) {
        failed = true;
        return;
    }
    const int need = length + count;
    if (need < capacity)
        return;
    long long grown = static_cast<long long>(capacity) * 2;
    if (grown < static_cast<long long>(need) + Spare)
        grown = static_cast<long long>(need) + Spare;
    if (grown > INT_MAX)
        grown = INT_MAX;
    Realloc(int(grown));
}

void DataSaver::AddDword(unsigned value) {
    CheckSize(4);
    if (failed)
        return;
    PutWord(buffer + length, value);
    length += 4;
}

// The tag, the length word and the text with one check for room: saving a store appends
// a handful of these for every entry.
void DataSaver::AddString(unsigned tag, const KLString& text) {
    const int bytes = text.length > 0 ? text.length : 0;
    if (bytes > INT_MAX - 8) {
        failed = true;
        return;
    }
    CheckSize(8 + bytes);
    if (failed)
        return;
    PutWord(buffer + length, tag);
    PutWord(buffer + length + 4, unsigned(bytes));
    if (bytes > 0)
        std::memcpy(buffer + length + 8, text.data, size_t(bytes));
    length += 8 + bytes;
}

// The file is written under a temporary name in the same directory, synced, and renamed over
// the target, so a crash, a kill or a full disk during the save leaves the previous file
// whole. False when the body is incomplete or any step up to the rename fails; the temporary
// file is then removed.
void DataSaver::PutHeader(unsigned char* header, unsigned magic, unsigned version) const {
    PutWord(header, magic);
    PutWord(header + 4, version);
    PutWord(header + 8, unsigned(length));
}

bool DataSaver::SaveToMemory(unsigned magic, unsigned version, std::string& file) const {
    if (failed)
        return false;
    unsigned char header[HeaderSize];
    PutHeader(header, magic, version);
    file.assign(reinterpret_cast<const char*>(header), HeaderSize);
    file.append(reinterpret_cast<const char*>(buffer), size_t(length));
    return true;
}

bool DataSaver::SaveToFile(unsigned magic, unsigned version, const char* path, int* error) {
    int ignored = 0;
    int& reason = error ? *error : ignored;
    reason = ENOMEM;
    if (failed || !path || !*path)
        return false;
    unsigned char header[HeaderSize];
    PutHeader(header, magic, version);
    return WriteFileAtomically(
        path,
        {std::string_view(reinterpret_cast<const char*>(header), HeaderSize),
         std::string_view(reinterpret_cast<const char*>(buffer), size_t(length))},
        reason);
}
