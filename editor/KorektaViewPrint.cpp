// Printing a correction: a new one is saved first, as an invoice is; the page set-up is asked
// at the first print of the run and the job every time, with the settings every invoice
// window shares.

#include "editor/KorektaView.h"

#include "core/KalmenoApp.h"
#include "platform/BMessage.h"
#include "platform/BPrintJob.h"
#include "print/KorektaPrintView.h"

#include <memory>
#include <mutex>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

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

} // namespace

void KorektaView::Print(int variant) {
    if (!Save())
        return;
    korekta->Calculate();
    auto job = std::make_unique<BPrintJob>("Faktura korygująca");
    KLString fileName = korekta->number;
    fileName.MakeFileName();
    job->SetDocumentName(fileName.data);

    auto* view = new KorektaPrintView(korekta.get());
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
        if (job->ConfigJob()) {
            ReplaceSettings(application, job->Settings());
            // The pages are drawn here; making the PDF and handing it on is the printing
            // thread's, so the window goes on at once.
            if (SpoolKorektaPages(*job, *view))
                BPrintJob::CommitInBackground(std::move(job));
        }
    }
    RemoveChild(view);
    delete view;
}
