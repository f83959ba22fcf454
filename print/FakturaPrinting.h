#pragma once

class BPrintJob;
class FakturaPrintView;

// The printed rectangle of every page, in the print view's points.
constexpr float kPrintedWidth = 700;
constexpr float kPrintedHeight = 700;

// Begins the job, draws every page of the view's invoice (each the rectangle (0, 0, 700,
// 700) at the page's origin) and commits the job when it can still continue: the one
// renderer of the printed invoice, for the invoice window and for the --pdf command alike.
// True when the pages reached their printer or file.
bool PrintFakturaPages(BPrintJob& job, FakturaPrintView& view);
