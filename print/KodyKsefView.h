#pragma once

#include "platform/BView.h"
#include "print/KodyKsef.h"

// The verification codes of a printed invoice, drawn as vector squares (one line a module thick
// per run of dark modules in a row), each at least 25 mm wide and with modules of at least
// 0.33 mm, so that a phone reads it from paper; its caption centred under it (a caption wider
// than its code, such as a KSeF number, widens the code's place). KOD I stands at the right,
// KOD II left of it. The view draws only while it is printed.
class KodyKsefView : public BView {
public:
    static constexpr float kMinSide = 72;       // points: 25.4 mm
    static constexpr float kMinModule = 0.935f; // points: 0.33 mm
    static constexpr float kCaptionGap = 10;    // from a code's foot to its caption's baseline
    static constexpr float kRight = 573;        // the printed invoice's right edge
    static constexpr float kBetween = 14;

    explicit KodyKsefView(const KodyKsef& kody);

    void Draw(BRect updateRect) override;
    // From the view's top to the last caption's foot.
    float Height() const;

private:
    struct Code {
        QrMatrix matrix;
        std::string caption;
        float side = 0;
    };
    // Draws the code and its caption within a place ending at `right`; returns the place's left.
    float DrawCode(const Code& code, float right);

    Code fKodI;
    Code fKodII;
};
