#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// The backup of a data folder: the whole ".kalmeno" (stores, configuration, settings, the
// archive of invoices and corrections, the KSeF documents and receipts) as one .tar.gz file,
// which any archive tool opens. Its first entry, "KALMENO-KOPIA.txt", lists every file with
// its size and SHA-256, so that a restore checks the copy whole before it writes anything. Not
// in a copy: the folder's lock file and temporaries left by a save that was killed.
//
// Restoring writes a new ".kalmeno" into a folder that holds none: it is made beside as
// ".kalmeno.przywracanie" and renamed into place once every file is written and synced, so a
// restore that fails or is killed leaves no half data folder.
namespace kopia {

struct Wynik {
    int pliki = 0;
    std::uint64_t bajty = 0;            // of the files, before compression
    std::vector<std::string> pominiete; // what is no regular file, left out of the copy
    std::string zachowane;              // where the data a restore replaced was kept
};

// The copy of `dataDir` ("…/.kalmeno") in memory. False, with `problem` in Polish, when a
// file of it cannot be read.
bool Utworz(const std::string& dataDir, std::string& archive, Wynik& wynik, std::string& problem);

// The copy of `dataDir` written to `out` with the atomic save. `out` may not lie inside the
// data folder (a copy of itself in the next copy, and nothing safe from a broken disk).
bool Zapisz(const std::string& dataDir, const std::string& out, Wynik& wynik, std::string& problem);

// The copy at `in` checked whole and restored as `dir`/.kalmeno. `dir` is made when it is not
// there. A `dir` that already holds a ".kalmeno" is refused, unless the user was asked and
// said to replace it (`zastap`): the data there is then kept whole beside, renamed
// ".kalmeno.przed-przywroceniem-YYYYMMDD-HHMMSS" (its name in `wynik.zachowane`), never removed.
bool Przywroc(const std::string& in, const std::string& dir, Wynik& wynik, std::string& problem,
              bool zastap = false);

// "kalmeno-kopia-2026-12-25.tar.gz" for the local date of `now`.
std::string NazwaDomyslna(std::time_t now);

// When the last copy of `dataDir` was made (its note "kopia-zapasowa" in the folder), 0 when
// none was; and the note written after a copy.
std::time_t OstatniaKopia(const std::string& dataDir);
bool ZapiszDateKopii(const std::string& dataDir, std::time_t when);

// The reminder at start: the text to tell when the last copy is more than `days` days old, or
// when none was made and the data folder has been in use that long (since it was made, as
// the file system keeps it); empty when there is nothing to remind of, or `days` is 0 (the
// reminder turned off). It writes nothing.
std::string Przypomnienie(const std::string& dataDir, std::time_t now, int days);
// The same from what it is made of: the last copy's time (0 for none) and when the folder came
// to be (0 when the file system does not tell).
std::string Przypomnienie(std::time_t lastCopy, std::time_t folderMade, std::time_t now, int days);

} // namespace kopia
