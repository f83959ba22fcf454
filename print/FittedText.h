#pragma once

#include <functional>
#include <string>
#include <vector>

// A text set into a column of the printed page: nothing of it stands beyond the column.
struct FittedText {
    float size = 10;
    std::vector<std::string> lines; // at least one, perhaps empty
};

// The width of a text in points at a type size, as the page sets it.
using TextWidth = std::function<float(const char* text, std::size_t length, float size)>;

// Words wrapped at blanks into lines no wider than `width` in `size`. When one word alone
// is wider than that (an amount is one word), the type gets smaller, down to `minSize`; a word
// wider than the line even then is broken between two letters. Blanks at the line ends go.
// A text that would take more than `maxLines` lines shows as many, the last ending in "…";
// only its beginning is looked at, so a text of megabytes costs what its first lines cost.
FittedText FitText(const std::string& text, float width, float size, float minSize,
                   const TextWidth& measure, std::size_t maxLines = 1000);
