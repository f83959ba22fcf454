/*
 * Turns one built-in text into the rows of a scrolled list and also extracts the labels quoted in
 * it. The constructor reads the text a line at a time, each line being a paragraph, wraps it by
 * measured width and collects the rows before handing them to the list together. The window keeps
 * its own record of those rows, because it has to delete them itself at the end.
 */
#include "windows/PomocWnd.h"

#include "platform/BListView.h"
#include "platform/BScrollView.h"
#include "platform/BStringItem.h"
#include "platform/BView.h"
#include "platform/FltkDrawTarget.h"
#include "platform/Toolkit.h"

#include <sstream>

extern const char* const kPomocText; // generated from resources/pomoc.txt

namespace {

constexpr float kWrapWidth = 520;

// The paragraph cut into lines no wider than the list shows, at blanks.
std::vector<std::string> Wrapped(const std::string& paragraph) {
    std::vector<std::string> lines;
    std::istringstream words(paragraph);
    std::string line, word;
    // Reading word by word folds runs of blanks into one, and a paragraph of blanks alone yields
    // no line.
    while (words >> word) {
        const std::string longer = line.empty() ? word : line + " " + word;
        // A single word wider than the limit still gets a line of its own, uncut; without the
        // empty test, a blank line would be pushed before it.
        if (!line.empty() &&
            FltkDrawTarget::ScreenStringWidth(longer.c_str(), longer.size(),
                                              platform::kDefaultFontSize) > kWrapWidth) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

} // namespace

const char* PomocWnd::Text() {
    return kPomocText;
}

std::vector<std::string> PomocWnd::QuotedLabels() {
    std::vector<std::string> labels;
    const std::string text = kPomocText;
    const std::string open = "„", close = "”";
    // The quote marks take several bytes each in UTF-8, so positions advance by their sizes, not
    // by one. An opening mark without a closing one ends the search.
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
        const size_t from = at + open.size();
        const size_t end = text.find(close, from);
        if (end == std::string::npos)
            break;
        labels.push_back(text.substr(from, end - from));
        at = end + close.size();
    }
    return labels;
}

PomocWnd::PomocWnd()
    : BWindow(BRect(200, 80, 780, 600), "Jak korzystać z programu", B_TITLED_WINDOW_LOOK,
              B_NORMAL_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE) {
    BView* widoczek = new BView(BRect(0, 0, 580, 520), "widoczek", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    widoczek->SetViewColor(210, 210, 210, 255);
    lista =
        new BListView(BRect(5, 5, 560, 515), "tekst", B_SINGLE_SELECTION_LIST, B_FOLLOW_ALL_SIDES);
    std::istringstream paragraphs(kPomocText);
    bool first = true;
    for (std::string paragraph; std::getline(paragraphs, paragraph);) {
        if (paragraph.empty())
            continue;
        // A heading "== … ==" stands after an empty line, in capitals as a printed heading.
        const bool heading = paragraph.rfind("== ", 0) == 0;
        if (heading) {
            // Drops three bytes at each end: "== Faktury ==" has 13, so 7 are kept from offset 3,
            // giving "Faktury". The closing " ==" is assumed, not checked.
            paragraph = paragraph.substr(3, paragraph.size() - 6);
            fItems.push_back(new BStringItem(""));
        }
        // Headings and the first paragraph of the text get level 0, all other text level 1.
        for (const std::string& line : Wrapped(paragraph))
            fItems.push_back(new BStringItem(line.c_str(), heading ? 0 : (first ? 0 : 1)));
        first = false;
    }
    lista->AddList(fItems);
    widoczek->AddChild(
        new BScrollView("przewijanie", lista, B_FOLLOW_ALL_SIDES, 0, false, true, B_FANCY_BORDER));
    AddChild(widoczek);
}

PomocWnd::~PomocWnd() {
    // The list is emptied before the rows are deleted, so that it never holds pointers to freed
    // items.
    lista->MakeEmpty();
    for (BListItem* item : fItems)
        delete item;
}
