/*
 * Holds one line of text, null counting as empty, and asks for a redraw in black on dialog grey
 * whenever that text is replaced.
 */
#include "platform/PrintLabelView.h"

PrintLabelView::PrintLabelView(BRect frame, const char* name, const char* text)
    : BView(frame, name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW), fText(text ? text : "") {
    SetViewColor(210, 210, 210);
    SetLowColor(210, 210, 210);
}

void PrintLabelView::SetText(const char* text) {
    fText = text ? text : "";
    Invalidate();
}

void PrintLabelView::Draw(BRect) {
    SetHighColor(0, 0, 0);
    MovePenTo(0, Bounds().Height() - 4);
    DrawString(fText.c_str());
}
