#pragma once

#include "invoice/Faktura.h"
#include "platform/BView.h"

#include <memory>

struct FakturaPage;
struct FittedText;

// The printed invoice: draws its page from the invoice model, but only while it is printed;
// on screen it draws nothing. An invoice too long for one page goes on on the next ones (see
// FakturaPages.h); `page` tells Draw which one to draw.
//
// Every text stays within its column or its half of the page: a text too long for its place
// wraps there (the row, the party's block or the words grow by lines), a figure too wide for
// its column is set in smaller type down to 6 points and only then wrapped. A figure refused
// as beyond the range of an amount prints as "poza zakresem", never as a wrong number.
class FakturaPrintView : public BView {
public:
    explicit FakturaPrintView(Faktura* invoice);
    ~FakturaPrintView() override;

    void Draw(BRect updateRect) override;
    // The item table, the totals, the amount due and the signatures of a single page.
    void DrawHeader(int count);
    // Sets the invoice's texts into their places anew, as the next Draw of the first page
    // uses them: call before a print, as the printing does.
    int PageCount();

    Faktura* invoice; // not owned
    int variant;      // 0 oryginał, 1 kopia, 2 duplikat
    int page;         // 0 is the first page

    struct Prepared; // the invoice's texts set into their places

private:
    // The invoice's counts held within its tables, whatever a damaged file said.
    int Lines() const;
    int Sums() const;
    const Prepared& Prepare(bool anew);
    void DrawTitle(const Prepared& prepared);
    void DrawParties(const Prepared& prepared);
    void DrawPage(const Prepared& prepared, const FakturaPage& layout, int pageCount);
    void DrawTable(const Prepared& prepared, float top, int firstLine, int endLine);
    void DrawTotals(const Prepared& prepared, const FakturaPage& layout);
    void DrawSums(const Prepared& prepared, float firstBaseline, int firstSum, int endSum);
    void DrawSignatures(float baseline);
    void DrawFitted(float x, float y, const FittedText& text);
    void DrawText(float x, float y, const KLString& text);
    void DrawText(float x, float y, const char* text);

    std::unique_ptr<Prepared> fPrepared;
    bool fFresh = false; // prepared by PageCount for the coming first page
};
