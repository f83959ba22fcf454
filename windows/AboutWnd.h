#pragma once

#include "platform/BWindow.h"

// The About box: a small floating window that holds only its drawing.
class AboutWnd : public BWindow {
public:
    explicit AboutWnd(BRect frame);
};
