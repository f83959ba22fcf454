/*
 * Turns the drawings of views into a PDF and sends it to a printer or a file. Settings come first,
 * from the dialogs, SetSettings() or PdfFileSettings(); then BeginJob(), DrawView() and
 * SpoolPage() for each page, and CommitJob() at the end. Drawing only fills fPages with
 * recordings, which Render() replays into the PDF. Once fFailed is set, CanContinue() stops the
 * later steps. CommitInBackground() hands a whole job to a single worker thread.
 */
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

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

using namespace platform::print;

namespace {

// The printing thread: commits jobs one after another, in order, on a thread of its own that
// starts with the first job. The program's end waits until all of them are done, so a print
// under way still reaches its file or printer.
class PrintingThread {
public:
    // Waits for fPending to reach 0 before stopping the thread: an empty queue would not do, since
    // the job being committed has already left it. The thread is joinable only if Add() was ever
    // called.
    ~PrintingThread() {
        {
            std::unique_lock<std::mutex> lock(fMutex);
            fEmpty.wait(lock, [&] { return fPending == 0; });
            fStopping = true;
        }
        fAdded.notify_all();
        if (fThread.joinable())
            fThread.join();
    }

    void Add(std::function<void()> work) {
        {
            std::lock_guard<std::mutex> lock(fMutex);
            fQueue.push_back(std::move(work));
            ++fPending;
            // Started under the lock, so two callers cannot both start a thread. The new one
            // blocks on fMutex in Run() until this block ends.
            if (!fThread.joinable())
                fThread = std::thread([this] { Run(); });
        }
        fAdded.notify_one();
    }

    void WaitUntilEmpty() {
        std::unique_lock<std::mutex> lock(fMutex);
        fEmpty.wait(lock, [&] { return fPending == 0; });
    }

    int Pending() {
        std::lock_guard<std::mutex> lock(fMutex);
        return fPending;
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(fMutex);
        for (;;) {
            fAdded.wait(lock, [&] { return fStopping || !fQueue.empty(); });
            // An empty queue here means fStopping is set; work still queued is finished before the
            // thread ends.
            if (fQueue.empty())
                return;
            std::function<void()> work = std::move(fQueue.front());
            fQueue.pop_front();
            // Unlocked while the work runs, so Add() and Pending() do not wait for a PDF or a
            // printer.
            lock.unlock();
            work();
            // Whatever the work held is gone before anybody hears it is done.
            work = nullptr;
            lock.lock();
            if (--fPending == 0)
                fEmpty.notify_all();
        }
    }

    std::mutex fMutex;
    std::condition_variable fAdded;
    std::condition_variable fEmpty;
    std::deque<std::function<void()>> fQueue;
    int fPending = 0;
    bool fStopping = false;
    std::thread fThread;
};

PrintingThread& ThePrintingThread() {
    static PrintingThread thread;
    return thread;
}

} // namespace

BPrintJob::BPrintJob(const char* jobName) : fName(jobName ? jobName : "") {}

BPrintJob::~BPrintJob() {
    delete fSettings;
}

BMessage* BPrintJob::Settings() const {
    return fSettings ? new BMessage(*fSettings) : nullptr;
}

void BPrintJob::SetSettings(BMessage* settings) {
    // Handing back the pointer already held must not delete it.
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
    // Null stands for no choice made yet. An empty name is a choice of its own: CommitJob() then
    // writes the PDF file.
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
    paper.left += kMarginLeft;
    paper.top += kMarginTop;
    paper.right -= kMarginLeft;
    paper.bottom -= kMarginTop;
    return paper;
}

void BPrintJob::BeginJob() {
    // One empty page has to exist, since DrawView() adds to fPages.back().
    fPages.assign(1, Page());
    fSpooled = 0;
    fFailed = false;
    fError.clear();
    fBegun = true;
    // Only a configured job knows where its pages go.
    if (fSettings == nullptr || !fSettings->HasField(kPrinter)) {
        fFailed = true;
        fError = "Wydruk nie został skonfigurowany.";
    }
}

bool BPrintJob::CanContinue() const {
    return fBegun && !fFailed;
}

void BPrintJob::DrawView(BView* view, BRect rect, BPoint where) {
    if (view == nullptr || !CanContinue())
        return;
    // The offset moves the left top of rect to where plus the margin. With rect.left 50 and
    // where.x 0 it is 4 - 50 = -46, so the view's x 50 lands at 4 on the paper.
    fPages.back().push_back(
        DrawnView{view->RecordDraw(rect, true),
                  BPoint(kMarginLeft + where.x - rect.left, kMarginTop + where.y - rect.top)});
}

// After two calls fPages holds three pages and fSpooled is 2. Render() sets the first two, so what
// is drawn after the last SpoolPage() is not printed.
void BPrintJob::SpoolPage() {
    if (!CanContinue())
        return;
    fPages.emplace_back();
    ++fSpooled;
}

// With no pages left, fPages.back() would be invalid; fFailed keeps DrawView() away from it until
// the next BeginJob().
void BPrintJob::CancelJob() {
    fPages.clear();
    fFailed = true;
}

void BPrintJob::Fail(const std::string& reason) {
    fFailed = true;
    fError = reason;
    platform::ShowPrintAlert(reason);
}

bool BPrintJob::Render(std::string& pdf) const {
    const BRect paper = PaperRect();
    PdfDrawTarget target(paper.Width(), paper.Height(), fName.c_str());
    if (!target.IsValid())
        return false;
    for (int32 k = 0; k < fSpooled; ++k) {
        for (const DrawnView& drawn : fPages[size_t(k)]) {
            target.BeginView(drawn.offset);
            drawn.recording.Replay(target);
            target.EndView();
        }
        target.EndPage();
    }
    return target.Finish(pdf);
}

bool BPrintJob::CommitJob() {
    // A refusal here shows no alert. An error already set, such as the one BeginJob() gives for a
    // job not configured, is kept over the general one.
    if (!CanContinue() || fSpooled == 0) {
        if (fError.empty())
            fError = "Nie ma czego drukować.";
        return false;
    }
    std::string pdf;
    const bool rendered = Render(pdf);
    // A job is committed once: its pages are not kept for another try.
    fPages.clear();
    fBegun = false;
    if (!rendered) {
        Fail("Nie można przygotować wydruku: błąd tworzenia dokumentu PDF.");
        return false;
    }

    const std::string printer = StringOf(fSettings, kPrinter, "");
    std::string error;
    bool done;
    // An empty printer name selects the PDF file, for which the number of copies is not read.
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

void BPrintJob::CommitInBackground(std::unique_ptr<BPrintJob> job) {
    if (job == nullptr)
        return;
    // std::function needs a callable that can be copied, which a lambda holding a unique_ptr is
    // not. So a raw pointer is captured, and the work itself deletes the job before fPending
    // drops.
    BPrintJob* owned = job.release();
    ThePrintingThread().Add([owned] {
        owned->CommitJob();
        delete owned;
    });
}

void BPrintJob::WaitForBackgroundCommits() {
    ThePrintingThread().WaitUntilEmpty();
}

int BPrintJob::PendingBackgroundCommits() {
    return ThePrintingThread().Pending();
}
