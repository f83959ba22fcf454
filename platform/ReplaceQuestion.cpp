#include "platform/ReplaceQuestion.h"

#include "platform/BAlert.h"

#include <sys/stat.h>

namespace platform {

bool MayReplace(const std::string& path) {
    // Only a file that would be replaced is asked about (through a link too); a folder, a
    // pipe or a device is not written onto, and the writing says so.
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return true;
    // Nor a symbolic link to a file: no writer replaces a link (see WriteFileAtomically).
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return true;
    const std::string text = "Plik „" + path + "” już istnieje.\nZastąpić?";
    // "Anuluj" first: Escape presses it.
    return (new BAlert("Zastąpić?", text.c_str(), "Anuluj", "Zastąp", nullptr, B_WIDTH_AS_USUAL,
                       B_WARNING_ALERT))
               ->Go() == 1;
}

} // namespace platform
