#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The loaders read files, so each input is written to a file of this process first.
// Files live in a directory of their own, in memory where the system allows it.
std::string FuzzPath(const char* name);
// Writes the bytes to FuzzPath(name) and returns that path; empty when it cannot be written.
std::string WriteFuzzFile(const char* name, const std::uint8_t* data, std::size_t size);

// A hash of the input's bytes: picks the inputs that also take a costly path, by what they
// hold rather than by their length (the fuzzer makes many inputs of its current length limit).
unsigned InputHash(const std::uint8_t* data, std::size_t size);
// True for one input in `n` by its hash, and for every input replayed from the seeds and the
// saved crashes (so each of those takes every path in the test run).
bool OneIn(unsigned n, const std::uint8_t* data, std::size_t size);
// Set by the replay program.
extern bool replayingEveryPath;

// Stops the run at once, so the fuzzer records the input: a broken property is a fault
// as much as a crash.
[[noreturn]] void FuzzFault(const char* what);
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            FuzzFault(#condition);                                                                 \
    } while (0)
