// The invoice as a structured e-invoice (KSeF, FA(3)) in an XML file of the user's choice.

#include "editor/FakturaView.h"

#include "core/ExportTarget.h"
#include "editor/KsefExportDlg.h"
#include "ksef/KsefDocument.h"
#include "platform/BAlert.h"
#include "platform/PrintSettings.h"
#include "platform/RunModal.h"

#include <string>

namespace {

// The invoice number made a file name, ".xml", in the user's documents folder (the home
// directory when there is none), where the printed PDF files go first too.
std::string DefaultKsefPath(const KLString& number) {
    KLString name(number);
    name.Trim();
    name.MakeFileName();
    std::string file = name.length > 0 ? std::string(name.data) : std::string("faktura");
    file += ".xml";
    const std::string dir = platform::print::DocumentsDirectory();
    return (dir == "/" ? std::string() : dir) + "/" + file;
}

// An alert grows with its text and cannot scroll: with every problem of a long invoice in it,
// it would reach past the screen and hide its own button. The first ones are shown with the
// count; the command line lists them all.
constexpr size_t kShownProblems = 20;

void TellProblems(const std::vector<std::string>& problems) {
    std::string text = "Faktury nie wyeksportowano do KSeF:";
    for (size_t i = 0; i < problems.size() && i < kShownProblems; ++i)
        text += "\n" + problems[i];
    if (problems.size() > kShownProblems)
        text += "\n(pokazano " + std::to_string(kShownProblems) + " z " +
                std::to_string(problems.size()) +
                " problemów; wszystkie wypisuje polecenie kalmeno --ksef)";
    (new BAlert("Eksport do KSeF", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
                B_WARNING_ALERT))
        ->Go();
}

} // namespace

// Saved first, as printing does. The document is built before the file name is asked, so an
// invoice that cannot be exported is refused at once, with all its problems; a write failure
// is told after the dialog. Either way nothing is written.
void FakturaView::ExportKsef() {
    if (!Save())
        return;
    KsefDocument document;
    if (!document.Build(invoice)) {
        TellProblems(document.problems);
        return;
    }
    KsefExportDlg::Answer answer;
    answer.path = DefaultKsefPath(invoice.number);
    if (!platform::RunModal(new KsefExportDlg(&answer)) || !answer.accepted)
        return;
    // The invoice's own file is in the archive, inside the data folder, so this keeps the
    // export off it and off every other file of the program.
    const std::string refused = RefusedExportTarget(answer.path.c_str(), nullptr);
    if (!refused.empty()) {
        TellProblems({refused});
        return;
    }
    if (!document.Write(answer.path.c_str()))
        TellProblems(document.problems);
}
