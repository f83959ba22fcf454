/*
 * Shows when the data folder was last backed up and runs the two actions behind its buttons. A
 * button press arrives in MessageReceived, which asks for the names through Ask and passes them to
 * Utworz or Przywroc; an empty name ends the action there. Both methods hand the file work to the
 * kopia functions, which fill a result and a problem text, and report the outcome in an alert.
 * Utworz also refreshes the line about the last copy.
 */
#include "windows/KopiaDlg.h"

#include "core/CommandCodes.h"
#include "core/KalmenoApp.h"
#include "kopia/KopiaZapasowa.h"
#include "platform/BAlert.h"
#include "platform/BButton.h"
#include "platform/BView.h"
#include "platform/PrintSettings.h"
#include "platform/ReplaceQuestion.h"
#include "platform/RunModal.h"
#include "windows/ZapiszJakoDlg.h"

#include <ctime>
#include <mutex>
#include <sys/stat.h>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Relative, so the directory the program was started in decides which data it works on. That is
// why a restored copy is used by starting the program in the folder it was restored to.
constexpr const char* kDataDir = ".kalmeno";

class TextView : public BView {
public:
    TextView(BRect frame, const char* name)
        : BView(frame, name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW) {}
    void Draw(BRect) override {
        SetFontSize(11);
        MovePenTo(4, 14);
        DrawString(fText.c_str());
    }
    void SetText(std::string text) {
        fText = std::move(text);
        Invalidate();
    }
    std::string fText;
};

// Decimal megabytes with one digit after the point: 2500000 bytes give "2.5 MB".
std::string Megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
    return text;
}

// Whether two paths name one folder (by identity, not by spelling).
bool SameFolder(const std::string& a, const std::string& b) {
    // stat follows symbolic links, so a link to the data folder counts as that folder. If either
    // path can't be read, for instance because it doesn't exist yet, the answer is false.
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Returns the name the user settled on, starting from `offer`. An empty string means the dialog
// did not run or was not accepted, so callers must test for it before using the result. The dialog
// writes into the local `answer`, which has to outlive the modal run.
std::string Ask(const char* title, const char* label, const std::string& offer) {
    ZapiszJakoDlg::Answer answer;
    answer.path = offer;
    if (!platform::RunModal(new ZapiszJakoDlg(title, label, &answer)) || !answer.accepted)
        return {};
    return answer.path;
}

} // namespace

KopiaDlg::KopiaDlg()
    : BWindow(BRect(200, 150, 620, 250), "Kopia zapasowa", B_TITLED_WINDOW_LOOK,
              B_NORMAL_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE) {
    BView* widoczek = new BView(BRect(0, 0, 420, 100), "widoczek", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    widoczek->SetViewColor(210, 210, 210, 255);
    // Must be a TextView: ShowLastCopy casts `opis` back to that type without a check.
    opis = new TextView(BRect(5, 5, 415, 30), "opis");
    widoczek->AddChild(opis);
    widoczek->AddChild(new BButton(BRect(10, 40, 200, 65), "utworz", "Utwórz kopię…",
                                   new BMessage(MSG_KOPIA_UTWORZ)));
    widoczek->AddChild(new BButton(BRect(220, 40, 410, 65), "przywroc", "Przywróć z kopii…",
                                   new BMessage(MSG_KOPIA_PRZYWROC)));
    AddChild(widoczek);
    // Escape closes the dialog as its close box does.
    SetEscapeCloses(true);
    // Comes last because it writes into `opis`, which has to exist by then.
    ShowLastCopy();
}

void KopiaDlg::ShowLastCopy() {
    // Zero stands for no copy so far and keeps the default sentence; any other value is shown in
    // local time.
    const std::time_t last = kopia::OstatniaKopia(kDataDir);
    std::string text = "Nie zrobiono jeszcze kopii zapasowej danych.";
    if (last != 0) {
        tm local{};
        localtime_r(&last, &local);
        char when[64];
        std::strftime(when, sizeof when, "%d.%m.%Y %H:%M", &local);
        text = std::string("Ostatnia kopia zapasowa: ") + when + ".";
    }
    static_cast<TextView*>(opis)->SetText(text);
}

void KopiaDlg::Tell(const std::string& text, bool failed) {
    (new BAlert("Kopia zapasowa", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
                failed ? B_STOP_ALERT : B_INFO_ALERT))
        ->Go();
}

// Doesn't ask before writing to `path`: a caller has to settle the replacing of an existing file
// first, as MessageReceived does with MayReplace. Returns true once the copy is written.
bool KopiaDlg::Utworz(const std::string& path) {
    KalmenoApp* app = Kalmeno();
    kopia::Wynik wynik;
    std::string problem;
    bool ok = false;
    {
        // One state of everything: the stores and the configuration written as they are now,
        // and no invoice saved by another window while the files are read.
        Guard guard(app->dataLock);
        // When SaveAllData fails, Zapisz is not run and `problem` stays empty. The next test
        // recognises that case and supplies a text of its own. The block ends before any alert
        // opens, so the data lock isn't held while the user reads it.
        ok = app->SaveAllData() && kopia::Zapisz(kDataDir, path, wynik, problem);
        if (problem.empty() && !ok)
            problem = "Nie zapisano magazynów i konfiguracji, więc kopia nie byłaby pełna. "
                      "Sprawdź miejsce na dysku i prawo zapisu.";
    }
    ShowLastCopy();
    if (!ok) {
        Tell(problem, true);
        return false;
    }
    std::string text = "Zapisano kopię zapasową: " + std::to_string(wynik.pliki) + " plików (" +
                       Megabytes(wynik.bajty) + ") w „" + path + "”. Przechowuj ją na innym dysku.";
    for (const std::string& skipped : wynik.pominiete)
        text += "\nPominięto „" + skipped + "”: to nie jest zwykły plik.";
    Tell(text, false);
    return true;
}

bool KopiaDlg::Przywroc(const std::string& copy, const std::string& folder) {
    const std::string target = folder + "/.kalmeno";
    // Checked before anything else, so the running program's own folder is refused without
    // offering to replace it.
    if (SameFolder(target, kDataDir)) {
        Tell("„" + folder +
                 "” to katalog danych, na których program teraz pracuje: kopię "
                 "przywróć do innego katalogu i uruchom w nim program.",
             true);
        return false;
    }
    bool replace = false;
    struct stat info;
    // lstat rather than stat, so that even a symbolic link leading nowhere counts as something
    // already there and brings up the question.
    if (::lstat(target.c_str(), &info) == 0) {
        const std::string text = "W katalogu „" + folder +
                                 "” są już dane programu. Zastąpić je "
                                 "kopią? Obecne dane zostaną zachowane obok, pod nazwą "
                                 "„.kalmeno.przed-przywroceniem-…”.";
        // Go returns the index of the button: 0 is "Anuluj", 1 is "Zastąp". Anything but 1 leaves
        // the folder as it is.
        if ((new BAlert("Przywróć z kopii", text.c_str(), "Anuluj", "Zastąp", nullptr,
                        B_WIDTH_AS_USUAL, B_WARNING_ALERT))
                ->Go() != 1)
            return false;
        replace = true;
    }
    kopia::Wynik wynik;
    std::string problem;
    if (!kopia::Przywroc(copy, folder, wynik, problem, replace)) {
        Tell(problem, true);
        return false;
    }
    std::string text = "Przywrócono " + std::to_string(wynik.pliki) + " plików (" +
                       Megabytes(wynik.bajty) + ") do „" + target + "”.";
    // Filled when earlier data was set aside, so the user learns where it went.
    if (!wynik.zachowane.empty())
        text += " Poprzednie dane zachowano w „" + wynik.zachowane + "”.";
    text += " Aby na nich pracować, uruchom program w katalogu „" + folder + "”.";
    Tell(text, false);
    return true;
}

void KopiaDlg::MessageReceived(BMessage* message) {
    switch (message->what) {
    case MSG_KOPIA_UTWORZ: {
        const std::string path = Ask("Zapisz kopię zapasową", "Zapisz kopię jako:",
                                     platform::print::DocumentsDirectory() + "/" +
                                         kopia::NazwaDomyslna(std::time(nullptr)));
        if (!path.empty() && platform::MayReplace(path))
            Utworz(path);
        break;
    }
    case MSG_KOPIA_PRZYWROC: {
        const std::string copy = Ask("Przywróć z kopii", "Plik kopii:",
                                     platform::print::DocumentsDirectory() + "/" +
                                         kopia::NazwaDomyslna(std::time(nullptr)));
        if (copy.empty())
            break;
        // The folder named here is the parent: Przywroc appends "/.kalmeno" to it, so "/tmp/a" is
        // restored into "/tmp/a/.kalmeno".
        const std::string folder =
            Ask("Przywróć z kopii", "Przywróć do katalogu:",
                platform::print::DocumentsDirectory() + "/kalmeno-przywrocone");
        if (!folder.empty())
            Przywroc(copy, folder);
        break;
    }
    default:
        break;
    }
}
