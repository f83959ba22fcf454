#include "platform/PrintSettings.h"

#include "platform/BMessage.h"

#include <cstdlib>
#include <cstring>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::print {

BRect PaperRect(const char* paper) {
    if (paper != nullptr && std::strcmp(paper, kLetter) == 0)
        return BRect(0, 0, 612, 792);
    return BRect(0, 0, 595.28f, 841.89f);
}

const char* StringOf(const BMessage* settings, const char* field, const char* fallback) {
    const char* value = nullptr;
    if (settings != nullptr && settings->FindString(field, &value) && value != nullptr)
        return value;
    return fallback;
}

void SetString(BMessage& settings, const char* field, const char* value) {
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
    if (const char* env = std::getenv("HOME"); env != nullptr && *env == '/')
        home = env;
    else if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir)
        home = user->pw_dir;
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home.empty() ? "/" : home;
}

std::string DefaultPdfPath(const BMessage* settings, const std::string& documentName) {
    // A file name cannot hold a slash; the rest of the name's characters may stay.
    std::string name = documentName.empty() ? std::string("Faktura") : documentName;
    for (char& c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    if (name == "." || name == "..")
        name = "Faktura";

    std::string folder = HomeDirectory();
    const std::string last = StringOf(settings, kFile, "");
    if (const size_t slash = last.rfind('/'); slash != std::string::npos && slash > 0) {
        struct stat info;
        const std::string dir = last.substr(0, slash);
        if (::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            folder = dir;
    }
    return (folder == "/" ? std::string() : folder) + "/" + name + ".pdf";
}

} // namespace platform::print
