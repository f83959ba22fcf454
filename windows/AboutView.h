#pragma once

#include "platform/BView.h"

// The drawing of the About box: the program's name and version in large red letters, then
// what the program is for and which build this is.
class AboutView : public BView {
public:
    explicit AboutView(BRect frame);

    void Draw(BRect updateRect) override;
};
