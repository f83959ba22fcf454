#pragma once

#include "PdfPages.h"
#include "platform/BPrintJob.h"
#include "platform/PdfDrawTarget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Checks of a printed page in the print view's points: the view's (0, 0) lies at the job's
// margin from the paper's left top.
namespace check {

constexpr double kLeft = BPrintJob::kMarginLeft;
constexpr double kTop = BPrintJob::kMarginTop;
constexpr double kTolerance = 1.0;

// The width of leading blanks in the page's own font, measured apart from any layout.
inline double BlanksWidth(int blanks, float size) {
    PdfDrawTarget measure(100, 100, nullptr);
    measure.SetFontSize(size);
    const std::string text(size_t(blanks), ' ');
    return measure.StringWidth(text.c_str(), text.size());
}

// The words on the page whose baseline is y, from the one starting at x on, left to right,
// joined by blanks: the line as a reader reads it there. Words left of x - 1 or at or right
// of `until` are not part of it.
inline std::string LineAt(const std::vector<pdf::Word>& words, int page, double x, double y,
                          double until = 1e9) {
    std::vector<const pdf::Word*> found;
    for (const pdf::Word& w : words)
        if (w.page == page && std::abs(w.Baseline() - kTop - y) < kTolerance &&
            w.xMin - kLeft >= x - kTolerance && w.xMin - kLeft < until)
            found.push_back(&w);
    std::sort(found.begin(), found.end(),
              [](const pdf::Word* a, const pdf::Word* b) { return a->xMin < b->xMin; });
    std::string line;
    for (const pdf::Word* w : found)
        line += (line.empty() ? "" : " ") + w->text;
    return line;
}

// The word that starts at (x, y) on the page, or null.
inline const pdf::Word* WordAt(const std::vector<pdf::Word>& words, int page, double x, double y) {
    for (const pdf::Word& w : words)
        if (w.page == page && std::abs(w.xMin - kLeft - x) < kTolerance &&
            std::abs(w.Baseline() - kTop - y) < kTolerance)
            return &w;
    return nullptr;
}

// A text drawn with its left end at (x, y) in that size: its first word starts there, after
// the text's own leading blanks, and the words on from there read as the text.
inline void ExpectText(const std::vector<pdf::Word>& words, int page, double x, double y,
                       float size, const std::string& text, double until = 1e9) {
    size_t blanks = 0;
    while (blanks < text.size() && text[blanks] == ' ')
        ++blanks;
    const double start = x + (blanks ? BlanksWidth(int(blanks), size) : 0);
    SCOPED_TRACE("\"" + text + "\" at (" + std::to_string(x) + ", " + std::to_string(y) + ")");
    const pdf::Word* first = WordAt(words, page, start, y);
    ASSERT_NE(first, nullptr) << "nothing starts there";
    EXPECT_NEAR(first->Size(), size, 0.2);
    // Blanks inside a text are one word gap apart for pdftotext.
    std::string expected;
    bool gap = false;
    for (size_t i = blanks; i < text.size(); ++i) {
        if (text[i] == ' ') {
            gap = true;
            continue;
        }
        if (gap && !expected.empty())
            expected += ' ';
        gap = false;
        expected += text[i];
    }
    EXPECT_EQ(LineAt(words, page, start, y, until).substr(0, expected.size()), expected);
}

// A figure set at (x, y): one word, in the text's size or, where its column is too narrow for
// that, smaller down to 6 points.
inline void ExpectFigure(const std::vector<pdf::Word>& words, int page, double x, double y,
                         const std::string& figure) {
    SCOPED_TRACE("figure \"" + figure + "\" at (" + std::to_string(x) + ", " + std::to_string(y) +
                 ")");
    const pdf::Word* word = WordAt(words, page, x, y);
    ASSERT_NE(word, nullptr) << "nothing starts there";
    EXPECT_EQ(word->text, figure);
    EXPECT_LE(word->Size(), 10.2);
    EXPECT_GE(word->Size(), 5.8);
}

} // namespace check
