/*
 * Keeps a drawing as a list of steps, with the bytes of its strings packed into one shared buffer.
 * The recording calls only append; nothing is measured or coloured until Replay() walks the steps
 * in order. Colours, pen size and pen position live in that walk, so a step depends on the ones
 * before it and their order must be kept.
 */
#include "platform/DrawRecording.h"

#include "platform/Toolkit.h"

namespace {

rgb_color Mix(rgb_color a, rgb_color b) {
    // The channels are added as int, so 255 + 255 does not wrap; the halving rounds down, so 255
    // and 0 give 127.
    return rgb_color{uint8((a.red + b.red) / 2), uint8((a.green + b.green) / 2),
                     uint8((a.blue + b.blue) / 2), uint8((a.alpha + b.alpha) / 2)};
}

// Patterns other than solid high or low are shown as the even mix of both colours.
rgb_color ColorOf(const pattern& fill, rgb_color high, rgb_color low) {
    if (fill == B_SOLID_HIGH)
        return high;
    if (fill == B_SOLID_LOW)
        return low;
    return Mix(high, low);
}

// Steps that are not shapes keep the default fill, which Replay() does not read for them.
DrawRecording::Step Make(DrawRecording::Op op, const pattern& fill = B_SOLID_HIGH) {
    DrawRecording::Step step;
    step.op = op;
    step.fill = fill;
    return step;
}

// Lines and rectangles keep their two corners in a, b and c, d.
DrawRecording::Step MakeShape(DrawRecording::Op op, float a, float b, float c, float d,
                              const pattern& fill) {
    DrawRecording::Step step = Make(op, fill);
    step.a = a;
    step.b = b;
    step.c = c;
    step.d = d;
    return step;
}

} // namespace

void DrawRecording::Clear() {
    // Both go together: the text offsets in the steps are only meaningful for this buffer.
    fSteps.clear();
    fText.clear();
}

void DrawRecording::Reserve(std::size_t steps, std::size_t textBytes) {
    fSteps.reserve(steps);
    fText.reserve(textBytes);
}

std::string_view DrawRecording::Text(const Step& step) const {
    // The offset is tested first so that the subtraction cannot wrap below zero. With 10 bytes
    // stored, offset 8 and length 3 give an empty view, as 3 > 2.
    if (step.textOffset > fText.size() || step.textLength > fText.size() - step.textOffset)
        return {};
    return std::string_view(fText).substr(step.textOffset, step.textLength);
}

void DrawRecording::SetHighColor(rgb_color color) {
    Step step = Make(Op::HighColor);
    // Recorded even if the colour is unchanged; it applies to later steps until the next change.
    step.color = color;
    fSteps.push_back(step);
}

void DrawRecording::SetLowColor(rgb_color color) {
    Step step = Make(Op::LowColor);
    step.color = color;
    fSteps.push_back(step);
}

void DrawRecording::SetFontSize(float size) {
    Step step = Make(Op::FontSize);
    step.a = size;
    fSteps.push_back(step);
}

void DrawRecording::SetPenSize(float size) {
    Step step = Make(Op::PenSize);
    step.a = size;
    fSteps.push_back(step);
}

void DrawRecording::MovePenTo(BPoint point) {
    Step step = Make(Op::MovePen);
    step.a = point.x;
    step.b = point.y;
    fSteps.push_back(step);
}

void DrawRecording::DrawString(const char* text, std::size_t length) {
    Step step = Make(Op::String);
    // The offset is taken before the append: "ab" and then "cde" in an empty recording give
    // offsets 0 and 2. An offset stays right when the buffer grows and moves, where a pointer
    // would not.
    step.textOffset = fText.size();
    step.textLength = length;
    fText.append(text, length);
    fSteps.push_back(step);
}

void DrawRecording::StrokeLine(BPoint from, BPoint to, const pattern& fill) {
    fSteps.push_back(MakeShape(Op::Line, from.x, from.y, to.x, to.y, fill));
}

void DrawRecording::FillRect(BRect rect, const pattern& fill) {
    fSteps.push_back(MakeShape(Op::FillRect, rect.left, rect.top, rect.right, rect.bottom, fill));
}

void DrawRecording::StrokeRect(BRect rect, const pattern& fill) {
    fSteps.push_back(MakeShape(Op::StrokeRect, rect.left, rect.top, rect.right, rect.bottom, fill));
}

// Patterns are resolved here with the high and low colours in force at that step, so a colour
// change affects only what follows it.
void DrawRecording::Replay(DrawTarget& target) const {
    rgb_color high{0, 0, 0, 255};
    rgb_color low{255, 255, 255, 255};
    float penSize = 1;
    BPoint pen;
    // The font size is held by the target, not in a local like the rest, so it must be reset or
    // the replay would start with the size a previous one left.
    target.SetFontSize(float(platform::kDefaultFontSize));
    for (const Step& step : fSteps) {
        switch (step.op) {
        case Op::HighColor:
            high = step.color;
            break;
        case Op::LowColor:
            low = step.color;
            break;
        case Op::FontSize:
            target.SetFontSize(step.a);
            break;
        case Op::PenSize:
            penSize = step.a;
            break;
        case Op::MovePen:
            pen = BPoint(step.a, step.b);
            break;
        case Op::String: {
            std::string_view text = Text(step);
            target.DrawString(text.data(), text.size(), pen, high);
            // The advance is measured by the target at its current font size: a pen at x 10 and a
            // text 30 wide put the next string at x 40. The baseline stays the same.
            pen.x += target.StringWidth(text.data(), text.size());
            break;
        }
        case Op::Line:
            target.StrokeLine(BPoint(step.a, step.b), BPoint(step.c, step.d), penSize,
                              ColorOf(step.fill, high, low));
            // A line leaves the pen at its end, so a string after it starts there; the rectangles
            // leave the pen alone.
            pen = BPoint(step.c, step.d);
            break;
        case Op::FillRect:
            target.FillRect(BRect(step.a, step.b, step.c, step.d), ColorOf(step.fill, high, low));
            break;
        case Op::StrokeRect:
            target.StrokeRect(BRect(step.a, step.b, step.c, step.d), penSize,
                              ColorOf(step.fill, high, low));
            break;
        }
    }
}
