#pragma once

#include "platform/BRect.h"

#include <memory>
#include <string>

class BMessage;
class BView;
class PdfDrawTarget;

// A print job: the page set-up and the job dialogs, pages drawn by views, and the hand-over of
// the finished document to a CUPS printer or to a PDF file.
//
// Pages are PDF pages of the paper the page set-up chose (A4 by default). A view's drawing
// keeps its points 1 : 1; the view point `rect`'s left top of DrawView lands at `where` plus a
// fixed margin of kMargin points from the paper's left and top edges.
//
// The dialogs are modal: they block the calling window's thread until closed. Everything
// else runs on the calling thread and needs no display, so a program without windows can
// print to a file with settings made by PdfFileSettings.
class BPrintJob {
public:
    // Within what printers reach, and small enough that a 700-point-wide drawing whose
    // texts end by x = 580 stays on an A4 sheet (595 points wide).
    static constexpr float kMargin = 15;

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
    // Hands the spooled pages over. False when they did not reach the printer or the whole
    // file was not written; the reason is in ErrorText() and, in a program with windows, told
    // in an alert.
    bool CommitJob();
    void CancelJob();

    BRect PaperRect() const;
    BRect PrintableRect() const;
    int32 SpooledPages() const { return fSpooled; }
    const std::string& ErrorText() const { return fError; }
    // What is printed, for the default file name of "Plik PDF" (e.g. an invoice number).
    void SetDocumentName(const char* name);

    // Settings for a job that writes a PDF file without asking.
    static BMessage* PdfFileSettings(const char* path, const char* paper);

private:
    void Fail(const std::string& reason);

    std::string fName;
    std::string fDocumentName;
    BMessage* fSettings = nullptr;
    std::unique_ptr<PdfDrawTarget> fTarget;
    int32 fSpooled = 0;
    bool fFailed = false;
    std::string fError;
};
