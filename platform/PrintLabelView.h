#pragma once

#include "platform/BView.h"

#include <string>

// A line of text on a dialog's background, drawn at the view's left with its baseline near
// the bottom.
class PrintLabelView : public BView {
public:
    PrintLabelView(BRect frame, const char* name, const char* text);

    void SetText(const char* text);
    const std::string& Text() const { return fText; }
    void Draw(BRect updateRect) override;

private:
    std::string fText;
};
