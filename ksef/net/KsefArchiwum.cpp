/*
 * Answers the archive window's questions about KSeF from files on disk, without asking the server.
 * An invoice and its KSeF state are paired by file name alone: StateFileOf goes from the invoice
 * to the state, and FilesWithKsefNumber goes back the other way. Nothing is cached, so each call
 * reads the state files anew.
 */
#include "ksef/net/KsefArchiwum.h"

#include "ksef/net/KsefStan.h"
#include "ksef/net/KsefUstawienia.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace ksefarchiwum {

namespace {

// The unsigned char matters: toupper is undefined for the negative values that bytes of non-ASCII
// letters can have.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// "D/archiwum/fvat_X.fvt" gives "D/ksef/fvat_X.ksef". The invoice's own folder is ignored, and a
// name without ".fvt" is kept whole.
std::string StateFileOf(const std::string& dataDir, const std::string& invoiceFile) {
    const size_t slash = invoiceFile.rfind('/');
    std::string name = slash == std::string::npos ? invoiceFile : invoiceFile.substr(slash + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".fvt") == 0)
        name.resize(name.size() - 4);
    return dataDir + "/ksef/" + name + ".ksef";
}

} // namespace

bool Configured(const std::string& dataDir) {
    struct stat info {};
    return ::stat(KsefUstawienia::PathIn(dataDir).c_str(), &info) == 0;
}

std::string Label(const std::string& dataDir, const std::string& invoiceFile) {
    KsefStan stan;
    if (stan.Load(StateFileOf(dataDir, invoiceFile)) != FileState::Loaded)
        return KsefStan().Label();
    return stan.Label();
}

std::vector<std::string> FilesWithKsefNumber(const std::string& dataDir, const std::string& text) {
    std::vector<std::string> files;
    const std::string wanted = Upper(text);
    // An empty text would be found in every number, so it is answered with no files.
    if (wanted.empty())
        return files;
    const std::string folder = dataDir + "/ksef";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return files;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Asks for at least one character before ".ksef"; this also passes over "." and "..".
        if (name.size() < 6 || name.compare(name.size() - 5, 5, ".ksef") != 0)
            continue;
        KsefStan stan;
        if (stan.Load(folder + "/" + name) != FileState::Loaded || stan.ksefNumber.empty() ||
            Upper(stan.ksefNumber).find(wanted) == std::string::npos)
            continue;
        // The name is derived from the state file; whether the invoice is still in the archive is
        // not checked.
        files.push_back(dataDir + "/archiwum/" + name.substr(0, name.size() - 5) + ".fvt");
    }
    ::closedir(dir);
    // readdir promises no order.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> Unsent(const std::string& dataDir) {
    std::vector<std::string> files;
    const std::string folder = dataDir + "/archiwum";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return files;
    // Goes through the invoices, not the state files, because one that was never sent has no state
    // file.
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() < 5 || name.compare(name.size() - 4, 4, ".fvt") != 0)
            continue;
        const std::string file = folder + "/" + name;
        KsefStan stan;
        const FileState state = stan.Load(StateFileOf(dataDir, file));
        // A state that is missing or cannot be loaded leaves the invoice on the list.
        if (state == FileState::Loaded &&
            (stan.state == KsefStanFaktury::Przyjeta || stan.state == KsefStanFaktury::Odrzucona))
            continue;
        files.push_back(file);
    }
    ::closedir(dir);
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace ksefarchiwum
