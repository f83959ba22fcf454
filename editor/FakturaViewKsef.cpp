// The invoice as a structured e-invoice (KSeF, FA(3)) in an XML file of the user's choice.

#include "editor/FakturaView.h"

#include "core/ExportTarget.h"
#include "core/KalmenoApp.h"
#include "editor/KsefExportDlg.h"
#include "ksef/KsefDocument.h"
#include "ksef/net/KsefStan.h"
#include "ksef/net/KsefUstawienia.h"
#include "platform/BAlert.h"
#include "platform/BMessage.h"
#include "platform/BMessenger.h"
#include "platform/BWindow.h"
#include "platform/PrintSettings.h"
#include "platform/RunModal.h"
#include "windows/KsefHasloDlg.h"
#include "windows/KsefWatek.h"

#include <string>

namespace {

constexpr const char* kDataDir = ".kalmeno";

std::string KsefNumberText(const KLString& number) {
    KLString copy(number);
    copy.Trim();
    return copy.data;
}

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

// Sending to KSeF: the invoice is saved first, as printing does, the user confirms with the
// environment named, and the KSeF thread does the rest; the window only shows what it is
// told, in its title while it works and in an alert at the end.
void FakturaView::SendToKsef() {
    if (ksefBusy) {
        (new BAlert("KSeF", "Ta faktura jest właśnie wysyłana do KSeF.", "OK"))->Go();
        return;
    }
    if (!Save())
        return;
    const std::string number = KsefNumberText(invoice.number);
    KsefUstawienia settings;
    settings.Load(KsefUstawienia::PathIn(kDataDir));
    KsefStan stan;
    stan.Load(KsefStan::PathFor(kDataDir, invoice.number.data));
    if (stan.state == KsefStanFaktury::Przyjeta) {
        const std::string text =
            "Faktura nr " + number + " jest już w KSeF.\nNumer KSeF: " + stan.ksefNumber;
        (new BAlert("KSeF", text.c_str(), "OK"))->Go();
        return;
    }
    const std::string question =
        "Wysłać fakturę nr " + number + " do KSeF (środowisko " + settings.EnvironmentName() + ")?";
    if ((new BAlert("KSeF", question.c_str(), "Anuluj", "Wyślij", nullptr, B_WIDTH_AS_USUAL,
                    B_IDEA_ALERT))
            ->Go() != 1)
        return;
    KsefWatek* thread = application->Ksef();
    if (thread->NeedsKeyPassword()) {
        KsefHasloDlg::Answer answer;
        if (!platform::RunModal(new KsefHasloDlg(&answer, settings.keyFile.c_str())) ||
            !answer.accepted)
            return;
        thread->SetKeyPassword(std::move(answer.password));
    }
    if (!thread->Send({std::string(invoice.GetFileName().data)}, BMessenger(Window()))) {
        (new BAlert("KSeF", "Nie można teraz wysłać faktury do KSeF (program się zamyka).", "OK"))
            ->Go();
        return;
    }
    ksefBusy = true;
    ShowKsefProgress("Wysyłanie do KSeF…");
}

void FakturaView::ShowKsefProgress(const std::string& text) {
    const std::string title = "Faktura nr " + KsefNumberText(invoice.number) + " — KSeF: " + text;
    Window()->SetTitle(title.c_str());
}

void FakturaView::OnKsefProgress(BMessage* message) {
    std::string text;
    if (message->FindString("text", &text))
        ShowKsefProgress(text);
}

void FakturaView::OnKsefDone(BMessage* message) {
    ksefBusy = false;
    std::string ksef, text, damaged;
    message->FindString("ksef", &ksef);
    message->FindString("message", &text);
    message->FindString("damaged", &damaged);
    const std::string number = KsefNumberText(invoice.number);
    std::string alert;
    if (!ksef.empty()) {
        ShowKsefProgress(ksef);
        // What KSeF holds is no longer edited here: a change is a correction invoice.
        Lock(true);
        alert = "Faktura nr " + number + " jest w KSeF.\nNumer KSeF: " + ksef;
    } else {
        ShowKsefProgress(text.substr(0, text.find('\n')));
        alert = "Faktura nr " + number + " nie ma numeru KSeF.\n" + text;
    }
    if (!damaged.empty())
        alert +=
            "\n\nPlik stanu wysyłki był uszkodzony; jego kopię zachowano jako " + damaged + ".";
    bool passwordRejected = false;
    if (message->FindBool("passwordRejected", &passwordRejected) && passwordRejected)
        alert += "\n\nHasło klucza zostanie zapytane ponownie przy następnej wysyłce.";
    (new BAlert("KSeF", alert.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
                ksef.empty() ? B_WARNING_ALERT : B_INFO_ALERT))
        ->Go();
}

// An invoice KSeF holds (or may hold: sent, no answer yet) is not unlocked: in KSeF an
// invoice is changed only by a correction invoice that refers to its KSeF number.
bool FakturaView::KsefForbidsEditing() {
    KsefStan stan;
    if (stan.Load(KsefStan::PathFor(kDataDir, invoice.number.data)) != FileState::Loaded)
        return false;
    const std::string number = KsefNumberText(invoice.number);
    std::string text;
    if (stan.state == KsefStanFaktury::Przyjeta)
        text = "Faktura nr " + number + " jest w KSeF (numer KSeF " + stan.ksefNumber +
               ") i nie można jej już zmienić. Popraw ją fakturą korygującą.";
    else if (stan.state == KsefStanFaktury::Wyslana)
        text = "Faktura nr " + number +
               " została wysłana do KSeF i czeka na jego decyzję: nie można jej teraz zmienić.";
    else
        return false;
    (new BAlert("Odblokuj do edycji", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
                B_STOP_ALERT))
        ->Go();
    return true;
}
