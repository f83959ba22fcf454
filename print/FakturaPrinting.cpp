#include "print/FakturaPrinting.h"

#include "platform/BPrintJob.h"
#include "print/FakturaPrintView.h"

bool SpoolFakturaPages(BPrintJob& job, FakturaPrintView& view) {
    job.BeginJob();
    if (!job.CanContinue())
        return false;
    const int pages = view.PageCount();
    for (int k = 0; k < pages && job.CanContinue(); ++k) {
        view.page = k;
        job.DrawView(&view, BRect(0, 0, kPrintedWidth, kPrintedHeight), BPoint(0, 0));
        job.SpoolPage();
    }
    view.page = 0;
    return job.CanContinue();
}

bool PrintFakturaPages(BPrintJob& job, FakturaPrintView& view) {
    return SpoolFakturaPages(job, view) && job.CommitJob();
}
