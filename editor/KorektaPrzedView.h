#pragma once

#include "platform/BView.h"

class Faktura;

// The lines of a correction before it ("przed korektą"): drawn, never edited, one line every
// 15 points in the columns of the form's rows. A view of its own, so that the lines, which
// never change, are not drawn again at every change of the lines after the correction.
class KorektaPrzedView : public BView {
public:
    static constexpr float kPitch = 15;

    // The view's frame in the form: (10, top) and as high as its lines need.
    KorektaPrzedView(float top, const Faktura* before);

    static float HeightFor(int lineCount);
    void Draw(BRect updateRect) override;

    const Faktura* before; // not owned
};
