#pragma once

#include "platform/BWindow.h"

#include <string>
#include <vector>

class BListItem;
class BListView;

// "Jak korzystać z programu": the short Polish guide, a scrolled column of its lines wrapped
// to the window's width, headings set apart. The text is the one installed beside the desktop
// entry (pomoc.txt), built into the program so that it is there wherever it runs.
class PomocWnd : public BWindow {
public:
    PomocWnd();
    ~PomocWnd() override;

    // The guide's text.
    static const char* Text();
    // The labels the guide quotes („…”), in order: each names a control or a window of the
    // program exactly as it shows it.
    static std::vector<std::string> QuotedLabels();

    BListView* lista;

private:
    std::vector<BListItem*> fItems;
};
