#pragma once

// `kalmeno --pdf INVOICE.fvt OUT.pdf [oryginal|kopia|duplikat]`: writes the pages that
// printing the invoice file (or a correction invoice's file, .fkr) would give into OUT.pdf, with no
// display. Returns the exit code: 0 when written; otherwise a one-line message went to the error
// output and OUT was left as it was.
int RunPdfExport(int argc, char** argv);
