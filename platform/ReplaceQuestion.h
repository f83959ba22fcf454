#pragma once

#include <string>

namespace platform {

// Before a file chosen in a dialog is written: true when no file of that name is there, or
// when the user, asked "Plik „…” już istnieje. Zastąpić?", answers "Zastąp". "Anuluj",
// Escape and the close box answer no. A folder, pipe or device of that name is not asked
// about: nothing is written onto those, and the writing says so. Call it on the dialog's thread;
// that window waits for the answer.
bool MayReplace(const std::string& path);

} // namespace platform
