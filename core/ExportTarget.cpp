#include "core/ExportTarget.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string Quoted(const char* path) {
    return std::string("„") + path + "”";
}

// The folder a file of that name goes into, resolved, or empty when it cannot be.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    char resolved[PATH_MAX];
    return ::realpath(folder.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Whether `folder` (resolved) is the data folder or lies inside it.
bool InsideDataFolder(std::string folder, const struct stat& data) {
    while (!folder.empty()) {
        struct stat info;
        if (::stat(folder.c_str(), &info) == 0 && SameFile(info, data))
            return true;
        if (folder == "/")
            break;
        const size_t slash = folder.rfind('/');
        folder = slash == 0 ? std::string("/") : folder.substr(0, slash);
    }
    return false;
}

} // namespace

std::string RefusedExportTarget(const char* output, const char* input) {
    if (!output || !*output)
        return std::string();
    struct stat target;
    const bool exists = ::stat(output, &target) == 0;
    struct stat source;
    if (exists && input && ::stat(input, &source) == 0 && SameFile(target, source))
        return Quoted(output) + " to ten sam plik co faktura " + Quoted(input) +
               ": eksport nie zapisze się w miejsce faktury. Podaj inną nazwę pliku wynikowego.";
    struct stat data;
    if (::stat(".kalmeno", &data) != 0 || !S_ISDIR(data.st_mode))
        return std::string();
    // The file itself when it is there (a link into the folder counts as the file it names),
    // else the folder it would be made in.
    char resolved[PATH_MAX];
    const std::string where =
        exists && ::realpath(output, resolved) ? FolderOf(resolved) : FolderOf(output);
    if (InsideDataFolder(where, data))
        return Quoted(output) +
               " leży w katalogu danych programu .kalmeno: eksport nie zapisze tam pliku, aby "
               "nie zastąpić faktur, baz ani konfiguracji. Podaj plik poza tym katalogiem.";
    return std::string();
}
