// The correction as a structured e-invoice of the kind KOR in an XML file of the user's
// choice, as the invoice window exports an invoice.

#include "editor/KorektaView.h"

#include "core/ExportTarget.h"
#include "editor/KsefExportDlg.h"
#include "ksef/KsefDocument.h"
#include "platform/BAlert.h"
#include "platform/PrintSettings.h"
#include "platform/RunModal.h"

#include <string>

namespace {

// The correction's number made a file name, ".xml", in the user's documents folder.
std::string DefaultKsefPath(const KLString& number) {
    KLString name(number);
    name.Trim();
    name.MakeFileName();
    std::string file = name.length > 0 ? std::string(name.data) : std::string("korekta");
    file += ".xml";
    const std::string dir = platform::print::DocumentsDirectory();
    return (dir == "/" ? std::string() : dir) + "/" + file;
}

// As for invoices: the first problems with the count, so the alert fits the screen.
constexpr size_t kShownProblems = 20;

void TellProblems(const std::vector<std::string>& problems) {
    std::string text = "Korekty nie wyeksportowano do KSeF:";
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

// A new correction is saved first. The document is built before the file name is asked, so a
// correction that cannot be exported is refused at once, with all its problems.
void KorektaView::ExportKsef() {
    if (!Save())
        return;
    KsefDocument document;
    if (!document.Build(*korekta)) {
        TellProblems(document.problems);
        return;
    }
    KsefExportDlg::Answer answer;
    answer.path = DefaultKsefPath(korekta->number);
    if (!platform::RunModal(new KsefExportDlg(&answer)) || !answer.accepted)
        return;
    const std::string refused = RefusedExportTarget(answer.path.c_str(), nullptr);
    if (!refused.empty()) {
        TellProblems({refused});
        return;
    }
    if (!document.Write(answer.path.c_str()))
        TellProblems(document.problems);
}
