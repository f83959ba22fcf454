/*
 * Makes a fixed-size window whose one child starts at its own top left corner.
 */
#include "windows/AboutWnd.h"

#include "windows/AboutView.h"

AboutWnd::AboutWnd(BRect frame)
    : BWindow(frame, "O programie", B_FLOATING_WINDOW,
              B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE) {
    frame.OffsetTo(0, 0);
    AddChild(new AboutView(frame));
}
