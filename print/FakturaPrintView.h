#pragma once

#include "invoice/Faktura.h"
#include "platform/BView.h"

struct FakturaPage;

// The printed invoice: draws its page at fixed coordinates from the invoice model, but only
// while it is printed; on screen it draws nothing. An invoice too long for one page goes on
// on the next ones (see FakturaPages.h); `page` tells Draw which one to draw.
class FakturaPrintView : public BView {
public:
    explicit FakturaPrintView(Faktura* invoice);

    void Draw(BRect updateRect) override;
    // The item table, the totals, the amount due and the signatures of a single page.
    void DrawHeader(int count);
    int PageCount() const;

    Faktura* invoice; // not owned
    int variant;      // 0 oryginał, 1 kopia, 2 duplikat
    int page;         // 0 is the first page

private:
    // The invoice's counts held within its tables, whatever a damaged file said.
    int Lines() const;
    int Sums() const;
    void DrawTitle();
    void DrawParties();
    void DrawPage(const FakturaPage& layout, int pageCount);
    void DrawTable(float top, int firstLine, int endLine);
    void DrawTotals(float tableBottom);
    void DrawSums(float firstBaseline, int firstSum, int endSum);
    void DrawSignatures(float baseline);
    void DrawText(float x, float y, const KLString& text);
    void DrawText(float x, float y, const char* text);
};
