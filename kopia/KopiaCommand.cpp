/*
 * Turns the words of the backup and restore options into calls of the kopia functions and their
 * result into printed lines and an exit code. A wrong number of words gives 2, a failure gives 1,
 * both with a reason on `err`. The backup works on ".kalmeno" of the current directory and asks
 * for the folder's lock before it reads anything.
 */
#include "kopia/KopiaCommand.h"

#include "data/DataFolder.h"
#include "kopia/KopiaZapasowa.h"

#include <string>
#include <sys/stat.h>

namespace {

int Fail(FILE* err, const std::string& message, int code = 1) {
    std::fprintf(err, "kalmeno: %s\n", message.c_str());
    return code;
}

std::string Megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
    return text;
}

} // namespace

int BackupCommand(int argc, char** argv, FILE* out, FILE* err) {
    if (argc != 1)
        return Fail(err, "użycie: kalmeno --backup WYJŚCIE.tar.gz", 2);
    struct stat info;
    // lstat looks at the name itself, so a symbolic link called ".kalmeno" is refused even when it
    // leads to a directory.
    if (::lstat(".kalmeno", &info) != 0 || !S_ISDIR(info.st_mode))
        return Fail(err, "w tym katalogu nie ma danych programu (.kalmeno)");
    DataFolder folder(".kalmeno");
    if (!folder.Lock())
        return Fail(
            err,
            folder.LockFailure() +
                " Kopię zapasową zrób w programie („Kopia zapasowa…”) albo po jego zamknięciu.");
    kopia::Wynik wynik;
    std::string problem;
    if (!kopia::Zapisz(".kalmeno", argv[0], wynik, problem))
        return Fail(err, problem);
    std::fprintf(out, "Kopia zapasowa: %d plików (%s) zapisano w „%s”.\n", wynik.pliki,
                 Megabytes(wynik.bajty).c_str(), argv[0]);
    for (const std::string& skipped : wynik.pominiete)
        std::fprintf(out, "Pominięto „%s”: to nie jest zwykły plik.\n", skipped.c_str());
    return 0;
}

int RestoreCommand(int argc, char** argv, FILE* out, FILE* err) {
    if (argc != 2)
        return Fail(err, "użycie: kalmeno --restore KOPIA.tar.gz KATALOG", 2);
    kopia::Wynik wynik;
    std::string problem;
    // The last parameter keeps its default, false: existing data is refused here, not replaced.
    if (!kopia::Przywroc(argv[0], argv[1], wynik, problem))
        return Fail(err, problem);
    std::fprintf(out, "Przywrócono %d plików (%s) do „%s/.kalmeno”.\n", wynik.pliki,
                 Megabytes(wynik.bajty).c_str(), argv[1]);
    return 0;
}
