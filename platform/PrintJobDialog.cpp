/*
 * Asks where a print should go: the printers are listed with a last row for a PDF file, and the
 * choice is written into the caller's Answer. fNames runs parallel to the list rows, and an empty
 * name marks the file row; both the enabling of the fields and the final answer rest on that. Only
 * the print button fills the Answer, just before Quit, so the Answer must live until then.
 */
#include "platform/PrintJobDialog.h"

#include "core/ExportTarget.h"

#include "platform/ReplaceQuestion.h"

#include "platform/BButton.h"
#include "platform/BListView.h"
#include "platform/BMessage.h"
#include "platform/BScrollView.h"
#include "platform/BStringItem.h"
#include "platform/BTextControl.h"
#include "platform/PrintLabelView.h"
#include "platform/PrintSettings.h"

#include <cctype>
#include <cstdlib>

namespace {

constexpr uint32 kPrint = MakeCode('P', 'j', 'O', 'K');
constexpr uint32 kCancel = MakeCode('P', 'j', 'C', 'N');
constexpr uint32 kChosen = MakeCode('P', 'j', 'S', 'L');

constexpr char kFileRow[] = "Plik PDF";

// Null counts as empty and text of blanks alone gives an empty string; blanks inside the text
// stay.
std::string Trimmed(const char* text) {
    std::string s = text ? text : "";
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

} // namespace

// A null printer means no earlier choice, an empty one means the file, and a name no longer among
// the printers falls back to the default. fOffered remembers the given file for the case that the
// field is emptied.
PrintJobDialog::PrintJobDialog(const std::vector<platform::PrinterInfo>& printers,
                               const char* printer, const char* file, int copies, Answer* answer)
    : BWindow(BRect(300, 220, 720, 520), "Drukowanie", B_MODAL_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE),
      fAnswer(answer), fOffered(file ? file : "") {
    BView* widoczek = new BView(Bounds(), "widoczek", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    widoczek->SetViewColor(210, 210, 210);
    AddChild(widoczek);

    widoczek->AddChild(new PrintLabelView(BRect(10, 8, 400, 24), "DestinationLabel", "Drukuj do:"));
    fDestinations = new BListView(BRect(12, 30, 392, 140), "Destinations");
    fDestinations->SetSelectionMessage(new BMessage(kChosen));
    widoczek->AddChild(new BScrollView("DestinationsScroll", fDestinations,
                                       B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false, true));

    // A queue's own description, when it has one, says more than its name.
    int32 chosen = -1;
    int32 byDefault = -1;
    for (const platform::PrinterInfo& info : printers) {
        std::string text = info.name;
        if (!info.description.empty() && info.description != info.name)
            text += " – " + info.description;
        if (info.isDefault) {
            text += " (domyślna)";
            byDefault = int32(fNames.size());
        }
        if (printer != nullptr && *printer != '\0' && info.name == printer)
            chosen = int32(fNames.size());
        fNames.push_back(info.name);
        fItems.push_back(new BStringItem(text.c_str()));
    }
    // The file row follows the printers: with two of them it is row 2, and the empty name added
    // next keeps fNames in step with the list.
    const int32 fileRow = int32(fNames.size());
    fNames.emplace_back();
    fItems.push_back(new BStringItem(kFileRow));
    for (BStringItem* item : fItems)
        fDestinations->AddItem(item);

    // The last choice, else the default printer, else the file; a file chosen last time
    // stays chosen even when printers have appeared since.
    if (chosen < 0 && printer != nullptr && *printer == '\0')
        chosen = fileRow;
    if (chosen < 0)
        chosen = byDefault >= 0 ? byDefault : fileRow;
    fDestinations->Select(chosen);

    widoczek->AddChild(new PrintLabelView(
        BRect(10, 150, 410, 166), "NoPrinter",
        printers.empty() ? "Nie znaleziono żadnej drukarki: można zapisać plik PDF." : ""));
    fFile =
        new BTextControl(BRect(10, 176, 410, 196), "File", "Plik PDF:", file ? file : "", nullptr);
    fFile->SetDivider(80);
    widoczek->AddChild(fFile);
    // Only the lower limit is applied here; the upper one comes when ParseCopies reads the text
    // back.
    fCopies =
        new BTextControl(BRect(10, 206, 140, 226), "Copies",
                         "Liczba kopii:", std::to_string(copies < 1 ? 1 : copies).c_str(), nullptr);
    fCopies->SetDivider(80);
    widoczek->AddChild(fCopies);

    widoczek->AddChild(
        new BButton(BRect(230, 260, 310, 285), "Cancel", "Anuluj", new BMessage(kCancel)));
    widoczek->AddChild(
        new BButton(BRect(320, 260, 410, 285), "Print", "Drukuj", new BMessage(kPrint)));
    // Called last because it sets the state of fFile and fCopies, which must exist by then.
    ShowChoice();
}

PrintJobDialog::~PrintJobDialog() {
    // The list does not own its items.
    fDestinations->MakeEmpty();
    // Freed only after the list has let go of them, so it never holds pointers to deleted items.
    for (BStringItem* item : fItems)
        delete item;
}

void PrintJobDialog::ShowChoice() {
    const int32 row = fDestinations->CurrentSelection();
    // No selection counts as the file, as it does when the answer is built. The row test must come
    // first, since a negative row would index outside fNames.
    const bool toFile = row < 0 || fNames[size_t(row)].empty();
    fFile->SetEnabled(toFile);
    // A PDF file holds the document once; copies are the printer's business.
    fCopies->SetEnabled(!toFile);
}

void PrintJobDialog::MessageReceived(BMessage* message) {
    switch (message->what) {
    case kChosen:
        ShowChoice();
        break;
    case kPrint: {
        const int32 row = fDestinations->CurrentSelection();
        const std::string printer = row < 0 ? std::string() : fNames[size_t(row)];
        // Trimmed before expanding, so that a blank typed before "~/" does not hide it.
        const std::string file = ExpandHome(Trimmed(fFile->Text()));
        // A file that is there is replaced only when the user says so; otherwise the dialog
        // stays for another name. (An emptied field means the file offered.)
        // A file of the program's own (in its data folder) is not asked about: the invoice
        // window refuses it once the dialog is answered.
        const std::string target = file.empty() ? fOffered : file;
        // Tested left to right: with a printer chosen, neither the target nor the question
        // matters. Leaving here keeps fAnswer untouched and the dialog open.
        if (printer.empty() && RefusedExportTarget(target.c_str(), nullptr).empty() &&
            !platform::MayReplace(target))
            break;
        fAnswer->printer = printer;
        // An emptied field is handed on as an empty string; fOffered stands in for it only in the
        // check above.
        fAnswer->file = file;
        fAnswer->copies = ParseCopies(fCopies->Text());
        fAnswer->accepted = true;
        Quit();
        break;
    }
    case kCancel:
        Quit();
        break;
    default:
        BWindow::MessageReceived(message);
    }
}

// Gives 1 to 999, and 1 for text that is not plain digits: "12" is 1 * 10 + 2 = 12, "-3" and "0"
// give 1, "5000" gives 999. Seven characters, as in "1000000", give 1 and not 999.
int PrintJobDialog::ParseCopies(const char* text) {
    const std::string s = Trimmed(text);
    // Six digits reach 999999 at most, so the sum below cannot overflow an int.
    if (s.empty() || s.size() > 6)
        return 1;
    int value = 0;
    for (char c : s) {
        // The cast matters for bytes above 127, which may be negative as char and are then not
        // valid input for isdigit.
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return 1;
        value = value * 10 + (c - '0');
    }
    return value < 1 ? 1 : value > 999 ? 999 : value;
}

// Expands only a lone "~" or a leading "~/"; "~user/x.pdf" comes back unchanged.
std::string PrintJobDialog::ExpandHome(const std::string& path) {
    if (path == "~")
        return platform::print::HomeDirectory();
    // Searching backwards from position 0 matches at the start only. substr(1) keeps the slash, so
    // "~/a.pdf" becomes the home directory followed by "/a.pdf".
    if (path.rfind("~/", 0) == 0)
        return platform::print::HomeDirectory() + path.substr(1);
    return path;
}
