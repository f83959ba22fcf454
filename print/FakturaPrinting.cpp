/*
 * Walks the print view through its pages on a job and finds room for the verification codes. The
 * page count comes first because it also sets the texts that the first drawn page then uses.
 * Spooling leaves the job uncommitted; the commit runs only when spooling returned true.
 */
#include "print/FakturaPrinting.h"

#include "platform/BPrintJob.h"
#include "print/FakturaPrintView.h"
#include "print/KodyKsefView.h"

namespace {

// Between the printed rectangle and the codes; and what is left of the paper under them,
// where common printers still print (about 4 mm).
constexpr float kCodesGap = 4;
constexpr float kPaperFoot = 12;

} // namespace

bool SpoolFakturaPages(BPrintJob& job, FakturaPrintView& view, const KodyKsef* kody) {
    job.BeginJob();
    if (!job.CanContinue())
        return false;
    const int pages = view.PageCount();
    const bool withCodes = kody != nullptr && !kody->Puste();
    KodyKsefView codes(withCodes ? *kody : KodyKsef());
    // Besides the top margin and the codes' own height, the paper must hold 700 + 4 + 12 = 716
    // points.
    const bool codesBelow =
        withCodes && job.PaperRect().Height() >= BPrintJob::kMarginTop + kPrintedHeight +
                                                     kCodesGap + codes.Height() + kPaperFoot;
    for (int k = 0; k < pages && job.CanContinue(); ++k) {
        view.page = k;
        job.DrawView(&view, BRect(0, 0, kPrintedWidth, kPrintedHeight), BPoint(0, 0));
        if (k == pages - 1 && codesBelow)
            job.DrawView(&codes, codes.Bounds(), BPoint(0, kPrintedHeight + kCodesGap));
        job.SpoolPage();
    }
    if (withCodes && !codesBelow && job.CanContinue()) {
        job.DrawView(&codes, codes.Bounds(), BPoint(0, 0));
        job.SpoolPage();
    }
    // The next drawing starts at the first page again.
    view.page = 0;
    return job.CanContinue();
}

bool PrintFakturaPages(BPrintJob& job, FakturaPrintView& view, const KodyKsef* kody) {
    return SpoolFakturaPages(job, view, kody) && job.CommitJob();
}
