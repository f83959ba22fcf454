#pragma once

class BPrintJob;
class FakturaPrintView;
struct KodyKsef;

// The printed rectangle of every page, in the print view's points.
constexpr float kPrintedWidth = 700;
constexpr float kPrintedHeight = 700;

// Begins the job and has the view draw every page of its invoice onto it (each the rectangle
// (0, 0, 700, 700) at the page's origin): the one renderer of the printed invoice, for the
// invoice window and for the --pdf command alike. False when the job cannot go on; the job
// is then not to be committed.
//
// An invoice known to KSeF carries its verification codes (`kody`, null or empty for none)
// where nothing else is printed: on the last page, in the band of the paper below the printed
// rectangle (an A4 sheet has 4 cm there), or, on paper too short for that, on a page of their
// own after the invoice.
bool SpoolFakturaPages(BPrintJob& job, FakturaPrintView& view, const KodyKsef* kody = nullptr);

// SpoolFakturaPages, then the commit. True when the pages reached their printer or file.
bool PrintFakturaPages(BPrintJob& job, FakturaPrintView& view, const KodyKsef* kody = nullptr);
