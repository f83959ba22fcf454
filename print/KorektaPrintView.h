#pragma once

#include "invoice/Korekta.h"
#include "platform/BView.h"

class BPrintJob;
struct KorektaBlock;

// The printed correction invoice ("FAKTURA KORYGUJĄCA"): the reference to the corrected
// invoice, the parties after the correction, the reason and the kind of effect, the lines
// before and after, the sums before, after and their difference per rate and overall, the
// amount due or to be given back with its words, and the signatures, laid out over pages
// that never cut a table (KorektaPages.h). It draws only while it is printed; `page` tells
// Draw which page to draw.
class KorektaPrintView : public BView {
public:
    explicit KorektaPrintView(Korekta* korekta);

    void Draw(BRect updateRect) override;
    int PageCount() const;

    Korekta* korekta; // not owned; computed (Korekta::Calculate) before printing
    int variant;      // 0 oryginał, 1 kopia, 2 duplikat
    int page;         // 0 is the first page

private:
    void DrawTitle();
    void DrawHeading();
    void DrawTable(const KorektaBlock& block, const Faktura& side, const char* label);
    void DrawSums(const KorektaBlock& block);
    void DrawSignatures(float top);
    void DrawText(float x, float y, const KLString& text);
    void DrawText(float x, float y, const char* text);
};

// Begins the job and draws every page of the correction onto it. False when the job cannot
// go on; it is then not to be committed.
bool SpoolKorektaPages(BPrintJob& job, KorektaPrintView& view);
// SpoolKorektaPages, then the commit. True when the pages reached their printer or file.
bool PrintKorektaPages(BPrintJob& job, KorektaPrintView& view);
