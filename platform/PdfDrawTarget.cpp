#include "platform/PdfDrawTarget.h"

#include "platform/TextPieces.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <glib.h>
#include <pango/pangocairo.h>

namespace {

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    try {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    } catch (...) {
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

// Texts of an invoice come from files and typing: invalid UTF-8 would make pango refuse the
// text, and a line break or tab would start a new line on the page, so both are mended into
// something printable (U+FFFD, a blank) without moving the rest of the text.
std::string Printable(const char* text, std::size_t length) {
    gchar* valid = g_utf8_make_valid(text, gssize(length));
    std::string out(valid ? valid : "");
    g_free(valid);
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            c = ' ';
    }
    return out;
}

} // namespace

PdfDrawTarget::PdfDrawTarget(float pageWidth, float pageHeight, const char* title) {
    fSurface = cairo_pdf_surface_create_for_stream(AppendBytes, &fBytes, pageWidth, pageHeight);
    if (cairo_surface_status(fSurface) != CAIRO_STATUS_SUCCESS)
        return;
    cairo_pdf_surface_set_metadata(fSurface, CAIRO_PDF_METADATA_CREATOR, "Kalmeno");
    if (title != nullptr)
        cairo_pdf_surface_set_metadata(fSurface, CAIRO_PDF_METADATA_TITLE, title);
    fCairo = cairo_create(fSurface);
    if (cairo_status(fCairo) != CAIRO_STATUS_SUCCESS)
        return;

    // Points are the unit: 72 dots per inch, and unhinted metrics, so that a text is as wide
    // on the page as its outline and the pen advances by exactly that.
    fContext = pango_cairo_create_context(fCairo);
    pango_cairo_context_set_resolution(fContext, 72);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(fContext, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(fContext, FALSE);
    fLayout = pango_layout_new(fContext);
    // DejaVu Sans in its condensed width: in the normal width the printed invoice's longest
    // line, the signature caption at x = 300, is 304 points long and would run off an A4
    // sheet (595 points) at any margin; condensed it is 273.
    fFont = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_stretch(fFont, PANGO_STRETCH_CONDENSED);
    SetFontSize(10);
}

PdfDrawTarget::~PdfDrawTarget() {
    if (fFont != nullptr)
        pango_font_description_free(fFont);
    if (fLayout != nullptr)
        g_object_unref(fLayout);
    if (fContext != nullptr)
        g_object_unref(fContext);
    if (fCairo != nullptr)
        cairo_destroy(fCairo);
    if (fSurface != nullptr)
        cairo_surface_destroy(fSurface);
}

bool PdfDrawTarget::IsValid() const {
    return fLayout != nullptr && !fFinished && cairo_status(fCairo) == CAIRO_STATUS_SUCCESS;
}

void PdfDrawTarget::BeginView(BPoint offset) {
    if (!IsValid())
        return;
    EndView();
    cairo_save(fCairo);
    cairo_translate(fCairo, offset.x, offset.y);
    pango_cairo_update_context(fCairo, fContext);
    pango_layout_context_changed(fLayout);
    fInView = true;
    fPageDrawn = true;
}

void PdfDrawTarget::EndView() {
    if (!fInView)
        return;
    cairo_restore(fCairo);
    fInView = false;
}

void PdfDrawTarget::EndPage() {
    if (!IsValid())
        return;
    EndView();
    cairo_show_page(fCairo);
    ++fPagesEnded;
    fPageDrawn = false;
}

bool PdfDrawTarget::Finish(std::string& pdf) {
    if (!IsValid())
        return false;
    EndView();
    // A page begun but not ended still belongs to the document.
    if (fPageDrawn)
        EndPage();
    cairo_destroy(fCairo);
    fCairo = nullptr;
    cairo_surface_finish(fSurface);
    const bool ok = cairo_surface_status(fSurface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(fSurface);
    fSurface = nullptr;
    fFinished = true;
    if (!ok)
        return false;
    pdf.swap(fBytes);
    fBytes.clear();
    return true;
}

void PdfDrawTarget::SetFontSize(float size) {
    if (fFont == nullptr || !(size > 0) || size == fSize)
        return;
    fSize = size;
    pango_font_description_set_absolute_size(fFont, double(size) * PANGO_SCALE);
    pango_layout_set_font_description(fLayout, fFont);
}

void PdfDrawTarget::SetText(const char* text, std::size_t length) {
    // A replay measures each text right after drawing it: keep that layout.
    if (fText.size() == length && fText.compare(0, length, text, length) == 0)
        return;
    fText.assign(text, length);
    const std::string printable = Printable(text, length);
    pango_layout_set_text(fLayout, printable.c_str(), int(printable.size()));
}

float PdfDrawTarget::PieceWidth(const char* text, std::size_t length) {
    SetText(text, length);
    PangoRectangle logical;
    pango_layout_get_extents(fLayout, nullptr, &logical);
    return float(logical.width) / PANGO_SCALE;
}

float PdfDrawTarget::PrintedStringWidth(const char* text, std::size_t length, float size) {
    thread_local PdfDrawTarget measure(100, 100, nullptr);
    measure.SetFontSize(size);
    return measure.StringWidth(text, length);
}

// A text longer than a piece is measured piece by piece, and no further than 10,000 points
// (some seventeen widths of an A4 sheet): whatever follows it on its line is off any sheet at
// a width beyond that, and setting ten megabytes of text whole would take pango many seconds
// (see TextPieces.h).
float PdfDrawTarget::StringWidth(const char* text, std::size_t length) {
    if (fLayout == nullptr || text == nullptr || length == 0)
        return 0;
    if (length <= platform::kTextPieceBytes)
        return PieceWidth(text, length);
    constexpr double enough = 10000;
    double width = 0;
    for (std::size_t at = 0; at < length && width <= enough;) {
        const std::size_t end = platform::PieceEnd(text, length, at, platform::kTextPieceBytes);
        width += double(PieceWidth(text + at, end - at));
        at = end;
    }
    return float(width);
}

// Only the pieces of a long text that reach onto the sheet are set.
void PdfDrawTarget::DrawString(const char* text, std::size_t length, BPoint baseline,
                               rgb_color color) {
    if (!IsValid() || text == nullptr || length == 0)
        return;
    SetColor(color);
    auto draw = [this, &baseline](const char* piece, std::size_t n, double x) {
        SetText(piece, n);
        const double ascent = double(pango_layout_get_baseline(fLayout)) / PANGO_SCALE;
        cairo_move_to(fCairo, x, double(baseline.y) - ascent);
        pango_cairo_show_layout(fCairo, fLayout);
    };
    if (length <= platform::kTextPieceBytes) {
        draw(text, length, double(baseline.x));
    } else {
        double left = 0, top = 0, right = 0, bottom = 0;
        cairo_clip_extents(fCairo, &left, &top, &right, &bottom);
        platform::ForVisiblePieces(
            text, length, double(baseline.x), left, right,
            [this](const char* piece, std::size_t n) { return double(PieceWidth(piece, n)); },
            draw);
    }
    fPageDrawn = true;
}

void PdfDrawTarget::StrokeLine(BPoint from, BPoint to, float penSize, rgb_color color) {
    if (!IsValid())
        return;
    SetColor(color);
    cairo_set_line_width(fCairo, penSize > 0 ? penSize : 1);
    cairo_move_to(fCairo, from.x, from.y);
    cairo_line_to(fCairo, to.x, to.y);
    cairo_stroke(fCairo);
    fPageDrawn = true;
}

void PdfDrawTarget::FillRect(BRect rect, rgb_color color) {
    if (!IsValid() || !rect.IsValid())
        return;
    SetColor(color);
    cairo_rectangle(fCairo, rect.left, rect.top, rect.Width() + 1, rect.Height() + 1);
    cairo_fill(fCairo);
    fPageDrawn = true;
}

void PdfDrawTarget::StrokeRect(BRect rect, float penSize, rgb_color color) {
    if (!IsValid() || !rect.IsValid())
        return;
    SetColor(color);
    cairo_set_line_width(fCairo, penSize > 0 ? penSize : 1);
    cairo_rectangle(fCairo, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_stroke(fCairo);
    fPageDrawn = true;
}

void PdfDrawTarget::SetColor(rgb_color color) {
    cairo_set_source_rgba(fCairo, color.red / 255.0, color.green / 255.0, color.blue / 255.0,
                          color.alpha / 255.0);
}
