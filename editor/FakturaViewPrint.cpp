// Printing the invoice: save it, ask for the page set-up at the first print of the run and
// for the job every time, then draw its pages onto the job.

#include "editor/FakturaView.h"

#include "core/ExportTarget.h"
#include "core/KalmenoApp.h"
#include "platform/BAlert.h"
#include "platform/BMessage.h"
#include "platform/BPrintJob.h"
#include "platform/PrintSettings.h"
#include "print/FakturaPrintView.h"
#include "print/FakturaPrinting.h"
#include "print/KodyKsef.h"

#include <memory>
#include <mutex>
#include <string>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// A copy of the application's print settings, or null while there are none. The settings are
// shared by every invoice window, so they are read and replaced only under the data lock,
// and never held while a dialog is open.
BMessage* CopyOfSettings(KalmenoApp* app) {
    Guard guard(app->dataLock);
    return app->printSettings ? new BMessage(*app->printSettings) : nullptr;
}

void ReplaceSettings(KalmenoApp* app, BMessage* settings) {
    BMessage* old = nullptr;
    {
        Guard guard(app->dataLock);
        old = app->printSettings;
        app->printSettings = settings;
    }
    delete old;
}

// A PDF file chosen in the job's dialog is never one of the program's own files (the archived
// invoice among them); the user is told and nothing is printed.
bool MayWriteTo(const BPrintJob& job) {
    const std::unique_ptr<BMessage> settings(job.Settings());
    using namespace platform::print;
    if (!settings || *StringOf(settings.get(), kPrinter, "") != '\0')
        return true;
    const std::string refused = RefusedExportTarget(StringOf(settings.get(), kFile, ""), nullptr);
    if (refused.empty())
        return true;
    (new BAlert("Błąd", refused.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))
        ->Go();
    return false;
}

} // namespace

void FakturaView::Print(int variant) {
    // The invoice is in the archive before anything is asked; a save that failed has told
    // the user why, and an invoice not in the archive is not printed.
    if (!Save())
        return;

    // An invoice known to KSeF is never printed without its verification codes: when they
    // cannot be made the user is told why and nothing is printed.
    KodyKsef kody;
    std::string problem;
    if (!KodyDlaFaktury(invoice.GetFileName().data, kody, problem)) {
        (new BAlert("Drukowanie", problem.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
                    B_WARNING_ALERT))
            ->Go();
        return;
    }

    // The file offered tells the variant, so that a copy and then a duplicate printed to the
    // names offered keep both.
    static const char* const variantNames[] = {"_oryginal", "_kopia", "_duplikat"};
    auto job = std::make_unique<BPrintJob>("Faktura");
    KLString fileName = invoice.number;
    fileName.MakeFileName();
    if (variant >= 0 && variant <= 2)
        fileName.Add(variantNames[variant]);
    job->SetDocumentName(fileName.data);

    FakturaPrintView* view = new FakturaPrintView(&invoice);
    view->variant = variant;
    AddChild(view);

    BMessage* settings = CopyOfSettings(application);
    bool configured = true;
    if (settings == nullptr) {
        configured = job->ConfigPage();
        if (configured) {
            ReplaceSettings(application, job->Settings());
            settings = CopyOfSettings(application);
        }
    }
    if (configured) {
        job->SetSettings(settings);
        if (job->ConfigJob() && MayWriteTo(*job)) {
            ReplaceSettings(application, job->Settings());
            // The pages are drawn here, from the invoice as it stands; setting them in PDF
            // and handing them to the printer or the file is left to the printing thread,
            // so the window goes on at once.
            if (SpoolFakturaPages(*job, *view, &kody))
                BPrintJob::CommitInBackground(std::move(job));
        }
    }

    RemoveChild(view);
    delete view;
}
