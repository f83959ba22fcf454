// Saving a correction into the archive after checking it, and giving back a number that was
// taken for a correction never saved.

#include "editor/KorektaView.h"

#include "core/AtomicFile.h"
#include "core/KalmenoApp.h"
#include "editor/KorektaNumer.h"
#include "ksef/KsefMapping.h"
#include "platform/BAlert.h"

#include <cerrno>
#include <filesystem>
#include <mutex>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Makes the path absolute and resolves links and dots, so two spellings of one file compare equal.
// The file need not exist yet. A failure gives an empty key, which WriteFile never takes for its
// own file.
std::string SameFileKey(const char* path) {
    std::error_code ignored;
    return std::filesystem::weakly_canonical(std::filesystem::absolute(path, ignored), ignored)
        .string();
}

void Tell(const std::string& text) {
    (new BAlert("Korekta", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))
        ->Go();
}

} // namespace

// In the order the user reads the form: the number, the reason, the kind of effect, then the
// lines after the correction.
std::string KorektaView::Problem() {
    const Korekta& k = *korekta;
    const std::string refused = "Korekta nie została zapisana: ";
    if (k.number.length == 0)
        return refused + "brak numeru korekty. Wpisz numer w polu „FAKTURA KORYGUJĄCA nr” i "
                         "zapisz ponownie.";
    if (k.reason.length == 0)
        return refused + "brak przyczyny korekty. Wpisz ją w polu „Przyczyna korekty” i zapisz "
                         "ponownie.";
    std::string iso;
    // The date counts only for this kind of effect; for the other two the field may hold anything.
    if (k.effect == Korekta::ZInnaData && !ksef::IsoDate(k.effectDate, iso))
        return refused + "korekta „z inną datą” wymaga daty skutku (dd.mm.rrrr) w polu obok. "
                         "Wpisz datę i zapisz ponownie.";
    // The message counts positions from 1, as the rows show them: slot 0 is reported as position
    // 1.
    for (int i = 0; i < k.po.lineCount && i < Faktura::MaxLines; ++i) {
        const Sprzedaz* line = k.po.lines[i];
        ksef::Rate rate;
        if (line && !ksef::RateOf(line->vatRateText, rate))
            return refused + "stawka VAT „" + line->vatRateText.data + "” w pozycji " +
                   std::to_string(i + 1) +
                   " po korekcie nie jest na liście stawek. Wpisz jedną ze stawek: 23, 22, 8, "
                   "7, 5, 3, 0, zw, np.";
    }
    // Compares the stored data, so the controls must have been read into the correction first, as
    // Save does.
    if (!k.ChangesSomething())
        return refused + "niczego nie zmienia w fakturze nr " + k.originalNumber.data +
               ". Popraw pozycje po korekcie albo dane sprzedawcy lub nabywcy, albo wybierz "
               "„Korekta do zera”.";
    return std::string();
}

bool KorektaView::Save() {
    // An archived correction is locked and saved, so this gives true and printing or export goes
    // on without writing the file again.
    if (locked)
        return saved;
    // The fields first, then the rows through Recalculate, so that Problem judges what is on the
    // screen.
    GetDataFromControls();
    Recalculate();
    const std::string problem = Problem();
    if (!problem.empty()) {
        Tell(problem);
        return false;
    }
    return WriteFile();
}

// A correction replaces only the file it wrote itself; a number already in the archive is
// another correction, which stays.
bool KorektaView::WriteFile() {
    const KLString path = korekta->GetFileName();
    const std::string key = SameFileKey(path.data);
    // Saving again under the same number gives the same key and may replace the file. A changed
    // number gives another key and must pass the check for an existing file.
    const bool own = !fOwnFile.empty() && fOwnFile == key;
    bool taken = false, written = false;
    int error = 0;
    {
        // The check and the write happen under one hold of the lock, so no other thread that takes
        // it can put a file there in between.
        Guard guard(application->dataLock);
        std::error_code ignored;
        // The link itself is looked at, not its target, so even a link leading nowhere counts as
        // taken.
        if (!own && std::filesystem::exists(std::filesystem::symlink_status(path.data, ignored))) {
            taken = true;
        } else {
            // Cleared so that an older error is not reported, and read right after the write
            // before another call can change it. If it is still 0, the message falls back to EIO.
            errno = 0;
            written = korekta->SaveToFile(path.data);
            error = errno;
        }
    }
    const std::string number = korekta->number.data;
    if (taken) {
        Tell("Korekta nr " + number +
             " jest już w archiwum. Ta korekta nie została zapisana, aby nie zastąpić tamtej. "
             "Zmień numer korekty i zapisz ją ponownie.");
        return false;
    }
    if (!written) {
        Tell("Nie udało się zapisać korekty nr " + number + " w archiwum (" + path.data + ": " +
             WriteFailureReason(error ? error : EIO) +
             "). Korekta pozostaje w oknie: sprawdź miejsce na dysku i prawo zapisu, potem "
             "zapisz ją ponownie.");
        return false;
    }
    // Set only after a successful write: from here the file counts as this form's own, and the
    // number is no longer given back on closing.
    fOwnFile = key;
    saved = true;
    return true;
}

void KorektaView::GiveBackNumber() {
    if (saved || takenNumber < 0)
        return;
    korekta_numer::GiveBack(application, takenNumber);
    // A second call then finds nothing to give back.
    takenNumber = -1;
}
