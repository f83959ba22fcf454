#pragma once

#include "platform/BRect.h"
#include "platform/DrawRecording.h"

#include <memory>
#include <string>
#include <vector>

class BMessage;
class BView;

// A print job: the page set-up and the job dialogs, pages drawn by views, and the hand-over of
// the finished document to a CUPS printer or to a PDF file.
//
// Pages are PDF pages of the paper the page set-up chose (A4 by default). A view's drawing
// keeps its points 1 : 1; the view point `rect`'s left top of DrawView lands at `where` plus a
// fixed margin, kMarginLeft points from the paper's left edge and kMarginTop from its top.
//
// DrawView only records what the view draws; the pages are set in PDF when the job is
// committed. The dialogs are modal: they block the calling window's thread until closed.
// Everything else needs no display, so a program without windows can print to a file with
// settings made by PdfFileSettings.
class BPrintJob {
public:
    // A drawing whose texts run from x = 15 to x = 573 (the invoice's table and its widest
    // caption) lies centred across an A4 sheet (595 points wide), about 6.5 mm from either
    // edge: within what printers reach. From the top, 7 mm.
    static constexpr float kMarginLeft = 4;
    static constexpr float kMarginTop = 20;

    explicit BPrintJob(const char* jobName);
    // A job not committed is dropped: nothing is printed or written.
    ~BPrintJob();
    BPrintJob(const BPrintJob&) = delete;
    BPrintJob& operator=(const BPrintJob&) = delete;

    // A copy of the job's settings for the caller to keep; null before any set-up.
    BMessage* Settings() const;
    // The job takes the settings over; null drops them.
    void SetSettings(BMessage* settings);

    // The page set-up dialog ("Ustawienia strony"): the paper. False when cancelled.
    bool ConfigPage();
    // The job dialog ("Drukowanie"): a printer or "Plik PDF" with its file, and the copies.
    // False when cancelled.
    bool ConfigJob();

    void BeginJob();
    bool CanContinue() const;
    // Has the view draw `rect` of itself with IsPrinting() true onto the current page.
    void DrawView(BView* view, BRect rect, BPoint where);
    void SpoolPage();
    // Sets the spooled pages in PDF and hands them over. False when they did not reach the
    // printer or the whole file was not written; the reason is in ErrorText() and, in a
    // program with windows, told in an alert.
    bool CommitJob();
    void CancelJob();

    // Commits the job on the printing thread, so the caller goes on at once: a window that
    // prints waits for its dialogs only, never for the PDF or the printer. Jobs are committed
    // one after another in the order given; what fails is told in an alert. The program's end
    // waits for the jobs still under way.
    static void CommitInBackground(std::unique_ptr<BPrintJob> job);
    // Returns once every job given to CommitInBackground has been committed (and any alert
    // about it is up). For tests and the program's end.
    static void WaitForBackgroundCommits();
    // Jobs given to CommitInBackground and not yet committed.
    static int PendingBackgroundCommits();

    BRect PaperRect() const;
    BRect PrintableRect() const;
    int32 SpooledPages() const { return fSpooled; }
    const std::string& ErrorText() const { return fError; }
    // What is printed, for the default file name of "Plik PDF" (e.g. an invoice number).
    void SetDocumentName(const char* name);

    // Settings for a job that writes a PDF file without asking.
    static BMessage* PdfFileSettings(const char* path, const char* paper);

private:
    // A view's drawing on a page and where its origin lands on the paper.
    struct DrawnView {
        DrawRecording recording;
        BPoint offset;
    };
    using Page = std::vector<DrawnView>;

    void Fail(const std::string& reason);
    bool Render(std::string& pdf) const;

    std::string fName;
    std::string fDocumentName;
    BMessage* fSettings = nullptr;
    std::vector<Page> fPages; // spooled pages, then the one being drawn
    bool fBegun = false;
    int32 fSpooled = 0;
    bool fFailed = false;
    std::string fError;
};
