#include "platform/BPrintJob.h"

#include "platform/BMessage.h"
#include "platform/BView.h"
#include "platform/PdfDrawTarget.h"
#include "platform/PrintAlert.h"
#include "platform/PrintJobDialog.h"
#include "platform/PrintOutput.h"
#include "platform/PrintPageDialog.h"
#include "platform/PrintSettings.h"
#include "platform/RunModal.h"

using namespace platform::print;

BPrintJob::BPrintJob(const char* jobName) : fName(jobName ? jobName : "") {}

BPrintJob::~BPrintJob() {
    delete fSettings;
}

BMessage* BPrintJob::Settings() const {
    return fSettings ? new BMessage(*fSettings) : nullptr;
}

void BPrintJob::SetSettings(BMessage* settings) {
    if (settings == fSettings)
        return;
    delete fSettings;
    fSettings = settings;
}

void BPrintJob::SetDocumentName(const char* name) {
    fDocumentName = name ? name : "";
}

BMessage* BPrintJob::PdfFileSettings(const char* path, const char* paper) {
    BMessage* settings = new BMessage();
    SetString(*settings, kPaper, paper ? paper : kA4);
    SetString(*settings, kPrinter, "");
    SetString(*settings, kFile, path);
    SetInt32(*settings, kCopies, 1);
    return settings;
}

bool BPrintJob::ConfigPage() {
    PrintPageDialog::Answer answer;
    platform::RunModal(new PrintPageDialog(StringOf(fSettings, kPaper, kA4), &answer));
    if (!answer.accepted)
        return false;
    if (fSettings == nullptr)
        fSettings = new BMessage();
    SetString(*fSettings, kPaper, answer.paper.c_str());
    return true;
}

bool BPrintJob::ConfigJob() {
    int32 copies = 1;
    if (fSettings != nullptr)
        fSettings->FindInt32(kCopies, &copies);
    const char* printer = fSettings != nullptr && fSettings->HasField(kPrinter)
                              ? StringOf(fSettings, kPrinter, "")
                              : nullptr;
    const std::string file = DefaultPdfPath(fSettings, fDocumentName);

    PrintJobDialog::Answer answer;
    platform::RunModal(
        new PrintJobDialog(platform::ListPrinters(), printer, file.c_str(), int(copies), &answer));
    if (!answer.accepted)
        return false;
    if (fSettings == nullptr)
        fSettings = new BMessage();
    if (!fSettings->HasField(kPaper))
        SetString(*fSettings, kPaper, kA4);
    SetString(*fSettings, kPrinter, answer.printer.c_str());
    SetString(*fSettings, kFile, answer.file.empty() ? file.c_str() : answer.file.c_str());
    SetInt32(*fSettings, kCopies, answer.copies);
    return true;
}

BRect BPrintJob::PaperRect() const {
    return platform::print::PaperRect(StringOf(fSettings, kPaper, kA4));
}

BRect BPrintJob::PrintableRect() const {
    BRect paper = PaperRect();
    paper.InsetBy(kMargin, kMargin);
    return paper;
}

void BPrintJob::BeginJob() {
    fTarget.reset();
    fSpooled = 0;
    fFailed = false;
    fError.clear();
    // Only a configured job knows where its pages go.
    if (fSettings == nullptr || !fSettings->HasField(kPrinter)) {
        fFailed = true;
        fError = "Wydruk nie został skonfigurowany.";
        return;
    }
    const BRect paper = PaperRect();
    fTarget = std::make_unique<PdfDrawTarget>(paper.Width(), paper.Height(), fName.c_str());
    if (!fTarget->IsValid()) {
        fFailed = true;
        fError = "Nie można przygotować wydruku: brak pamięci.";
    }
}

bool BPrintJob::CanContinue() const {
    return fTarget != nullptr && !fFailed && fTarget->IsValid();
}

void BPrintJob::DrawView(BView* view, BRect rect, BPoint where) {
    if (view == nullptr || !CanContinue())
        return;
    const DrawRecording recording = view->RecordDraw(rect, true);
    fTarget->BeginView(BPoint(kMargin + where.x - rect.left, kMargin + where.y - rect.top));
    recording.Replay(*fTarget);
    fTarget->EndView();
}

void BPrintJob::SpoolPage() {
    if (!CanContinue())
        return;
    fTarget->EndPage();
    ++fSpooled;
}

void BPrintJob::CancelJob() {
    fTarget.reset();
    fFailed = true;
}

void BPrintJob::Fail(const std::string& reason) {
    fFailed = true;
    fError = reason;
    platform::ShowPrintAlert(reason);
}

bool BPrintJob::CommitJob() {
    if (!CanContinue() || fSpooled == 0) {
        if (fError.empty())
            fError = "Nie ma czego drukować.";
        return false;
    }
    std::string pdf;
    const bool finished = fTarget->Finish(pdf);
    fTarget.reset();
    if (!finished) {
        Fail("Nie można przygotować wydruku: błąd tworzenia dokumentu PDF.");
        return false;
    }

    const std::string printer = StringOf(fSettings, kPrinter, "");
    std::string error;
    bool done;
    if (printer.empty()) {
        done = platform::WriteFileAtomically(StringOf(fSettings, kFile, ""), pdf, error);
    } else {
        int32 copies = 1;
        fSettings->FindInt32(kCopies, &copies);
        done = platform::SendToPrinter(printer, fName, pdf, int(copies), error);
    }
    if (!done) {
        Fail(error);
        return false;
    }
    return true;
}
