#include "platform/ReplaceQuestion.h"

#include "platform/BAlert.h"

#include <sys/stat.h>

namespace platform {

bool MayReplace(const std::string& path) {
    struct stat info;
    // lstat: a link is a file of that name too, even one that leads nowhere.
    if (::lstat(path.c_str(), &info) != 0)
        return true;
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return true;
    const std::string text = "Plik „" + path + "” już istnieje.\nZastąpić?";
    // "Anuluj" first: Escape presses it.
    return (new BAlert("Zastąpić?", text.c_str(), "Anuluj", "Zastąp", nullptr, B_WIDTH_AS_USUAL,
                       B_WARNING_ALERT))
               ->Go() == 1;
}

} // namespace platform
