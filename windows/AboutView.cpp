/*
 * Draws the About text at fixed positions, moving the pen before each string.
 */
#include "windows/AboutView.h"

#include "core/Version.h"

#include <cstdio>

AboutView::AboutView(BRect frame) : BView(frame, "AboutView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {
    SetViewColor(200, 200, 200, 255);
}

// The whole text, whatever the update rectangle.
void AboutView::Draw(BRect) {
    // Same grey as the view colour set in the constructor; change both together.
    SetLowColor(200, 200, 200, 255);

    SetHighColor(200, 0, 0, 255);
    SetFontSize(20);
    MovePenTo(20, 30);
    DrawString("Kalmeno 0.6.1");

    SetHighColor(0, 0, 0, 255);
    SetFontSize(10);
    MovePenTo(20, 50);
    DrawString("Program do wystawiania faktur VAT");

    // Holds 63 characters and the ending zero; longer text is cut.
    char build[64];
    std::snprintf(build, sizeof build, "Wersja %s, %d", KALMENO_VERSION, KALMENO_BUILD_YEAR);
    MovePenTo(20, 90);
    DrawString(build);
}
