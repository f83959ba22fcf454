// Saving the invoice into the archive, feeding the stores, and the pattern for new invoices.

#include "editor/FakturaView.h"

#include "core/AtomicFile.h"
#include "core/KalmenoApp.h"
#include "data/DataFolder.h"
#include "data/DataSaver.h"
#include "platform/BAlert.h"
#include "platform/BTextControl.h"
#include "platform/Toolkit.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// One spelling for one file, whichever way the path was written.
std::string SameFileKey(const char* path) {
    std::error_code ignored;
    return std::filesystem::weakly_canonical(std::filesystem::absolute(path, ignored), ignored)
        .string();
}

void Tell(const std::string& text) {
    (new BAlert("Błąd", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))
        ->Go();
}

// What stands in the way is named where it is known: an archive folder that is a file, a
// number too long to be a file name, a file of another kind under the invoice's name.
std::string ArchiveFailureText(const std::string& number, const char* path, int error) {
    const std::string failed = "Nie udało się zapisać faktury nr " + number + " w archiwum (" +
                               path + "). Faktura pozostaje w oknie: ";
    struct stat folder;
    if (error == ENOTDIR || (::stat(".kalmeno/archiwum", &folder) == 0 && !S_ISDIR(folder.st_mode)))
        return failed +
               ".kalmeno/archiwum jest plikiem, a nie katalogiem archiwum. Zmień nazwę tego "
               "pliku, potem zapisz fakturę ponownie.";
    if (error == ENAMETOOLONG)
        return failed + "numer faktury jest za długi, by mógł być nazwą pliku. Skróć numer, potem "
                        "zapisz fakturę ponownie.";
    if (error == EISDIR || error == ELOOP || error == ENXIO || error == EPIPE || error == ENOTSOCK)
        return failed + "pod tą nazwą w archiwum jest coś innego niż plik faktury (" +
               WriteFailureReason(error) + "). Usuń to albo zmień numer faktury.";
    return failed + WriteFailureReason(error) +
           ": sprawdź miejsce na dysku i prawo zapisu, potem zapisz ją ponownie.";
}

} // namespace

// A new invoice made while the configuration could not be written has no number yet: it takes
// one now, or is not saved. A number the user has typed meanwhile stays the invoice's.
bool FakturaView::Save() {
    if (numberPending) {
        const KLString typed = invoice.number;
        if (!TakeNumber())
            return false;
        if (typed.length > 0) {
            invoice.number = typed;
        } else {
            platform::ToolkitLock lock;
            fakturaNr->SetText(invoice.number.data);
        }
    }
    if (!WriteArchiveFile())
        return false;
    savedBody = FileBody();
    everSaved = true;
    FeedStores();
    return true;
}

std::string FakturaView::FileBody() {
    DataSaver saver;
    invoice.SaveTo(saver);
    if (saver.failed)
        return std::string(); // never equal to a body that was made whole
    return std::string(reinterpret_cast<const char*>(saver.buffer), size_t(saver.length));
}

bool FakturaView::HasUnsavedChanges() {
    const std::string now = FileBody();
    return now.empty() || now != savedBody;
}

// The number goes back only through the application, which knows whether one was taken
// since (see KalmenoApp::GiveBackInvoiceNumber).
void FakturaView::GiveBackNumber() {
    if (takenNumber <= 0 || everSaved)
        return;
    Faktura named;
    named.number = takenNumberText;
    if (application->GiveBackInvoiceNumber(takenNumber, takenAs, named.GetFileName().data))
        takenNumber = 0;
}

// The archive file is named after the number, which the user may edit: a number already in
// the archive must not silently replace that other invoice. The form replaces only the file
// it was opened from or one it wrote itself. Checking and writing happen under the data lock,
// so two forms saving the same number cannot both find the name free.
bool FakturaView::WriteArchiveFile() {
    const KLString path = invoice.GetFileName();
    const std::string key = SameFileKey(path.data);
    const bool own = std::find(ownFiles.begin(), ownFiles.end(), key) != ownFiles.end();
    const std::string number = invoice.number.data;
    // The reader refuses a body over its limit: such a file would list as damaged.
    if (invoice.TooLargeForFile()) {
        Tell("Faktura nr " + number +
             " jest za duża, aby ją zapisać: jej plik przekroczyłby 8 MiB, więcej niż program "
             "potrafi odczytać. Nie zapisano jej. Skróć najdłuższe teksty (nazwy towarów, "
             "adresy) i zapisz ją ponownie.");
        return false;
    }
    bool taken = false;
    bool written = false;
    int error = 0;
    bool uncopied = false;
    {
        Guard guard(application->dataLock);
        std::error_code ignored;
        const bool present =
            std::filesystem::exists(std::filesystem::symlink_status(path.data, ignored));
        if (!own && present) {
            taken = true;
        } else {
            // The damaged original the form was opened from is kept before it is replaced.
            if (own && present && key == damagedFile)
                uncopied = DataFolder::KeepDamagedCopy(path.data).empty();
            if (!uncopied)
                written = invoice.SaveSelf(&error);
        }
    }
    if (uncopied) {
        Tell("Nie udało się zachować kopii uszkodzonego pliku " + std::string(path.data) +
             ", więc faktura nr " + number +
             " nie została zapisana w jego miejsce. Faktura pozostaje w oknie: sprawdź miejsce "
             "na dysku i prawo zapisu, potem zapisz ją ponownie.");
        return false;
    }
    if (written && key == damagedFile)
        damagedFile.clear(); // its copy is kept and the form's invoice stands in its place
    if (taken) {
        Tell("Faktura nr " + number +
             " jest już w archiwum. Ta faktura nie została zapisana, aby nie zastąpić tamtej. "
             "Zmień numer faktury i zapisz ją ponownie.");
        return false;
    }
    if (!written) {
        Tell(ArchiveFailureText(number, path.data, error));
        return false;
    }
    if (!own)
        ownFiles.push_back(key);
    return true;
}

void FakturaView::FeedStores() {
    Guard guard(application->dataLock);
    const KLConfig& config = application->config;
    if (config.dKod == 1) {
        for (const Osoba* party : {&invoice.seller, &invoice.buyer})
            if (party->postalCode.length > 0 && party->town.length > 0)
                application->DodajKod(party->postalCode, party->town);
    }
    if (config.dKon == 1)
        application->DodajKontrahentaDoBazy(invoice.buyer);
    if (config.dTow == 1) {
        // One walk over the goods store for all the lines, not one per line.
        std::vector<const Towar*> goods;
        for (const Sprzedaz* line : invoice.lines)
            if (line != nullptr)
                goods.push_back(line);
        application->DodajTowaryDoBazy(goods);
    }
}

void FakturaView::SaveAsPattern() {
    Guard guard(application->dataLock);
    KLConfig& config = application->config;
    config.sNaz = invoice.seller.name;
    config.sAdr = invoice.seller.address;
    config.sKdP = invoice.seller.postalCode;
    config.sMia = invoice.seller.town;
    config.sNID = invoice.seller.idNumber;
    config.sBnk = invoice.seller.bank;
    config.sKnt = invoice.seller.accountNumber;
    config.fMie = invoice.placeOfIssue;
}
