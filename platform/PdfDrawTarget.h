#pragma once

#include "platform/DrawTarget.h"

#include <string>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;
typedef struct _PangoFontDescription PangoFontDescription;

// Pages of a PDF document built in memory with cairo; text is set with pango in DejaVu Sans
// (condensed) and embedded as text, so Polish letters stay searchable and copyable. One unit is one
// PDF point. Needs no display.
//
// A view's drawing is placed with BeginView: its coordinates are shifted by `offset` onto the
// page. Only the paper's edges cut what is drawn.
class PdfDrawTarget : public DrawTarget {
public:
    PdfDrawTarget(float pageWidth, float pageHeight, const char* title);
    ~PdfDrawTarget() override;
    PdfDrawTarget(const PdfDrawTarget&) = delete;
    PdfDrawTarget& operator=(const PdfDrawTarget&) = delete;

    // False when cairo could not set up the document (no memory); nothing is drawn then.
    bool IsValid() const;
    void BeginView(BPoint offset);
    void EndView();
    // Ends the current page; what is drawn next goes on a new one.
    void EndPage();
    int PagesEnded() const { return fPagesEnded; }
    // Closes the document and hands over its bytes; false when cairo reported an error.
    bool Finish(std::string& pdf);

    bool IsPrinting() const override { return true; }
    void SetFontSize(float size) override;
    float StringWidth(const char* text, std::size_t length) override;
    // The width of a text as the printed page sets it, in that size, measured apart from any
    // document (one measuring layout per thread): what a view that is printing lays out by.
    static float PrintedStringWidth(const char* text, std::size_t length, float size);
    void DrawString(const char* text, std::size_t length, BPoint baseline,
                    rgb_color color) override;
    void StrokeLine(BPoint from, BPoint to, float penSize, rgb_color color) override;
    void FillRect(BRect rect, rgb_color color) override;
    void StrokeRect(BRect rect, float penSize, rgb_color color) override;

private:
    void SetText(const char* text, std::size_t length);
    float PieceWidth(const char* text, std::size_t length);
    void SetColor(rgb_color color);

    std::string fBytes;
    std::string fText; // as given, before it was made printable
    cairo_surface_t* fSurface = nullptr;
    cairo_t* fCairo = nullptr;
    PangoContext* fContext = nullptr;
    PangoLayout* fLayout = nullptr;
    PangoFontDescription* fFont = nullptr;
    float fSize = 0;
    bool fInView = false;
    bool fPageDrawn = false;
    int fPagesEnded = 0;
    bool fFinished = false;
};
