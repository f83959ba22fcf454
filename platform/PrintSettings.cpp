/*
 * Reads and replaces fields of a print job's settings and works out which PDF path to offer.
 * DefaultPdfPath starts from DocumentsDirectory, which consults the user's XDG file and falls back
 * on HomeDirectory; the folder of the file chosen last wins if it still exists. Folders are passed
 * around without a trailing slash, and a root folder is turned into an empty string before
 * anything is appended, so that no path starts with two slashes.
 */
#include "platform/PrintSettings.h"

#include "platform/BMessage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::print {

BRect PaperRect(const char* paper) {
    if (paper != nullptr && std::strcmp(paper, kLetter) == 0)
        return BRect(0, 0, 612, 792);
    // At 72 points to the inch, 210 mm / 25.4 × 72 gives 595.28, and 297 mm gives 841.89.
    return BRect(0, 0, 595.28f, 841.89f);
}

const char* StringOf(const BMessage* settings, const char* field, const char* fallback) {
    const char* value = nullptr;
    if (settings != nullptr && settings->FindString(field, &value) && value != nullptr)
        return value;
    return fallback;
}

void SetString(BMessage& settings, const char* field, const char* value) {
    // A message field can hold several values, so adding without removing would leave the old one
    // in place.
    settings.RemoveName(field);
    settings.AddString(field, value ? value : "");
}

void SetInt32(BMessage& settings, const char* field, int value) {
    settings.RemoveName(field);
    settings.AddInt32(field, value);
}

} // namespace platform::print

namespace platform::print {

std::string HomeDirectory() {
    std::string home;
    // A relative or unset HOME is passed over in favour of the password database.
    if (const char* env = std::getenv("HOME"); env != nullptr && *env == '/')
        home = env;
    else if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir)
        home = user->pw_dir;
    // "/home/ala//" becomes "/home/ala", while "/" alone is kept.
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home.empty() ? "/" : home;
}

namespace {

bool IsDirectory(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The value of XDG_DOCUMENTS_DIR in the file, as the file's own rules allow it: a quoted
// "$HOME/..." or absolute path, backslashes escaping the next character; empty otherwise.
std::string DocumentsEntry(const std::string& file, const std::string& home) {
    std::FILE* in = std::fopen(file.c_str(), "r");
    if (in == nullptr)
        return std::string();
    std::string found;
    char buffer[4096];
    // The opening quote is part of the key, so an unquoted value does not match. The array's size
    // counts the terminating zero, hence the - 1 below.
    static const char key[] = "XDG_DOCUMENTS_DIR=\"";
    while (std::fgets(buffer, sizeof buffer, in) != nullptr) {
        const char* p = buffer;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (std::strncmp(p, key, sizeof key - 1) != 0)
            continue;
        p += sizeof key - 1;
        std::string value;
        // The character after $HOME must be a slash or the closing quote, which keeps out a longer
        // variable name such as "$HOMEDIR".
        if (std::strncmp(p, "$HOME", 5) == 0 && (p[5] == '/' || p[5] == '"')) {
            value = home == "/" ? std::string() : home;
            p += 5;
        } else if (*p != '/') {
            continue;
        }
        bool closed = false;
        for (; *p != '\0' && *p != '\n'; ++p) {
            if (*p == '"') {
                closed = true;
                break;
            }
            // Stepping over the backslash takes the next character literally, so an escaped quote
            // does not end the value.
            if (*p == '\\' && p[1] != '\0')
                ++p;
            value.push_back(*p);
        }
        // A value without its closing quote is dropped, and one found on an earlier line stays.
        if (closed)
            found = value; // the last line of the key counts, as the shell reads it
    }
    std::fclose(in);
    while (found.size() > 1 && found.back() == '/')
        found.pop_back();
    return found;
}

} // namespace

std::string DocumentsDirectory() {
    const std::string home = HomeDirectory();
    std::string config;
    if (const char* env = std::getenv("XDG_CONFIG_HOME"); env != nullptr && *env == '/')
        config = env;
    else
        config = (home == "/" ? std::string() : home) + "/.config";
    const std::string documents = DocumentsEntry(config + "/user-dirs.dirs", home);
    if (documents.empty() || documents == home || !IsDirectory(documents))
        return home;
    return documents;
}

std::string DefaultPdfPath(const BMessage* settings, const std::string& documentName) {
    // A file name cannot hold a slash; the rest of the name's characters may stay.
    std::string name = documentName.empty() ? std::string("Faktura") : documentName;
    // "FV 1/2024" becomes "FV 1_2024". The cast matters where char is signed: the bytes of "ł"
    // would be negative, compare below 0x20 and be replaced.
    for (char& c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    if (name == "." || name == "..")
        name = "Faktura";

    std::string folder = DocumentsDirectory();
    const std::string last = StringOf(settings, kFile, "");
    // A last file without a folder, or directly under the root, leaves the documents folder in
    // use.
    if (const size_t slash = last.rfind('/'); slash != std::string::npos && slash > 0) {
        const std::string dir = last.substr(0, slash);
        if (IsDirectory(dir))
            folder = dir;
    }
    return (folder == "/" ? std::string() : folder) + "/" + name + ".pdf";
}

} // namespace platform::print
