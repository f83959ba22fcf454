#pragma once

#include "platform/BView.h"
#include "zestawienie/ZestawienieWiersze.h"

#include <string>
#include <vector>

// The printed sales register: pages of the same printed rectangle as an invoice's (700 × 700
// points), each with the title, the period and the firm at its head, the column captions and
// as many whole rows as fit; the line of what the totals hold follows the last row, and every
// page carries its number. A row is one line: a text too wide for its column is shortened
// with "…", an amount is set smaller until it fits, so nothing runs into the next column.
class ZestawieniePrintView : public BView {
public:
    static constexpr float kRowHeight = 11;
    static constexpr float kFirstRowBaseline = 82;
    static constexpr float kContentBottom = 680;
    static constexpr float kPageNumberBaseline = 700;

    // `firma`: the seller as the page head names it.
    ZestawieniePrintView(const Zestawienie& zestawienie, std::string firma);

    void Draw(BRect updateRect) override;
    int PageCount() const;
    // Rows on every page but the last, which also holds the line under the table.
    static int RowsPerPage();

    int page = 0; // 0 is the first page

private:
    void LayOut();
    void DrawHead(int pageCount);
    void DrawRow(const WierszZestawienia& row, float baseline);
    void DrawFitted(const std::string& text, float left, float right, float baseline,
                    bool alignRight, bool shrink);

    std::vector<WierszZestawienia> fRows;
    std::vector<std::pair<int, int>> fPages; // rows first .. end - 1 of each page
    std::string fPeriod;
    std::string fFirm;
    std::string fSummary;
};
