/*
 * Exports the sales register from the command line: it checks the words, has the archive gathered
 * into a register, turns that into CSV text and writes the text to the named file. Each failing
 * step returns at once with a message on `err`, and the output file is touched only after the
 * whole text exists in memory. The archive path is relative, so the working directory decides
 * which archive is read.
 */
#include "zestawienie/ZestawienieCommand.h"

#include "core/AtomicFile.h"
#include "zestawienie/ZestawienieCsv.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr const char* kArchive = ".kalmeno/archiwum";
constexpr const char* kUsage =
    "użycie: kalmeno --zestawienie OKRES WYJŚCIE.csv [sprzedaz]\n"
    "  OKRES: miesiąc 2026-11, kwartał 2026-Q4, rok 2026 albo dni 2026-11-01..2026-11-30;\n"
    "  sprzedaz: według dat sprzedaży (zwykle według dat wystawienia)";

int Fail(FILE* err, const std::string& message) {
    std::fprintf(err, "kalmeno: %s\n", message.c_str());
    return 1;
}

} // namespace

int ZestawienieCommand(int argc, char** argv, FILE* out, FILE* err) {
    // A wrong number of words returns 2, while later failures return the 1 that Fail gives.
    if (argc < 2 || argc > 3) {
        Fail(err, kUsage);
        return 2;
    }
    Okres okres;
    if (!Okres::Czytaj(argv[0], okres))
        return Fail(err, std::string("nieznany okres „") + argv[0] +
                             "” (np. 2026-11, 2026-Q4, 2026 albo 2026-11-01..2026-11-30)");
    const bool bySale = argc == 3;
    // The comparison is exact, so "Sprzedaz" is refused instead of quietly producing a register by
    // issue date.
    if (bySale && std::strcmp(argv[2], "sprzedaz") != 0 && std::strcmp(argv[2], "sprzedaż") != 0)
        return Fail(err, std::string("nieznane słowo „") + argv[2] + "” (dozwolone: sprzedaz)");
    const char* path = argv[1];
    if (path[0] == '\0')
        return Fail(err, "nie podano pliku wyjściowego");

    struct stat info;
    if (::stat(kArchive, &info) != 0 || !S_ISDIR(info.st_mode))
        return Fail(err, "w tym katalogu nie ma archiwum faktur (.kalmeno/archiwum)");
    Zestawienie zestawienie;
    // No `cancelled` callback is passed, so false cannot mean a cancelled run here.
    if (!zestawienie.Zbierz(kArchive, okres, bySale))
        return Fail(err, std::string("nie można odczytać archiwum faktur (.kalmeno/archiwum): ") +
                             std::strerror(errno));
    const std::string csv = ZestawienieDoCsv(zestawienie);
    int error = 0;
    if (!WriteFileAtomically(path, {csv}, error))
        return Fail(err, std::string("nie można zapisać pliku „") + path +
                             "”: " + WriteFailureReason(error));
    std::fprintf(out,
                 "Zestawienie sprzedaży (%s): dokumentów %d, nieczytelnych %d, zapisano w „%s”.\n",
                 okres.Opis().c_str(), zestawienie.faktury, zestawienie.pominiete, path);
    return 0;
}
