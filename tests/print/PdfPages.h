#pragma once

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// What poppler reads back from a PDF file: every word with its box (pdftotext -bbox), the
// page count, and a page as grey pixels (pdftoppm), to check text and rules where a reader
// sees them.
namespace pdf {

// DejaVu Sans: the part of the size below the baseline, as pdftotext reports boxes.
constexpr double kDescent = 0.236;
constexpr double kBoxHeight = 0.928 + kDescent;

struct Word {
    int page = 0; // 0 is the first
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::string text;

    double Size() const { return (yMax - yMin) / kBoxHeight; }
    double Baseline() const { return yMax - kDescent * Size(); }
};

inline std::string Run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

inline std::string Unescape(std::string s) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities) {
        size_t at = 0;
        while ((at = s.find(from, at)) != std::string::npos) {
            s.replace(at, std::string(from).size(), to);
            at += std::string(to).size();
        }
    }
    return s;
}

inline double Attribute(const std::string& tag, const char* name) {
    const std::string key = std::string(name) + "=\"";
    const size_t at = tag.find(key);
    return at == std::string::npos ? NAN : std::atof(tag.c_str() + at + key.size());
}

// Every word of every page, in reading order.
inline std::vector<Word> Words(const std::string& path) {
    std::vector<Word> words;
    const std::string html = Run("pdftotext -bbox '" + path + "' - 2>/dev/null");
    int page = -1;
    size_t at = 0;
    while (true) {
        const size_t pageAt = html.find("<page ", at);
        const size_t wordAt = html.find("<word ", at);
        if (wordAt == std::string::npos)
            break;
        if (pageAt != std::string::npos && pageAt < wordAt) {
            ++page;
            at = pageAt + 1;
            continue;
        }
        const size_t close = html.find('>', wordAt);
        const size_t end = html.find("</word>", close);
        if (close == std::string::npos || end == std::string::npos)
            break;
        const std::string tag = html.substr(wordAt, close - wordAt);
        Word word;
        word.page = page;
        word.xMin = Attribute(tag, "xMin");
        word.yMin = Attribute(tag, "yMin");
        word.xMax = Attribute(tag, "xMax");
        word.yMax = Attribute(tag, "yMax");
        word.text = Unescape(html.substr(close + 1, end - close - 1));
        words.push_back(word);
        at = end;
    }
    return words;
}

inline int PageCount(const std::string& path) {
    const std::string info = Run("pdfinfo '" + path + "' 2>/dev/null");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

// The text of all pages as pdftotext lays it out in reading order.
inline std::string Text(const std::string& path) {
    return Run("pdftotext -layout '" + path + "' - 2>/dev/null");
}

// One page as 8-bit grey pixels at `scale` pixels per point.
struct Raster {
    int width = 0, height = 0;
    double scale = 1;
    std::vector<unsigned char> pixels;

    // The grey value at page point (x, y); white outside.
    int At(double x, double y) const {
        const int px = int(std::floor(x * scale)), py = int(std::floor(y * scale));
        if (px < 0 || py < 0 || px >= width || py >= height)
            return 255;
        return pixels[size_t(py) * size_t(width) + size_t(px)];
    }
    // The darkest pixel within half a point of (x, y).
    int DarkestNear(double x, double y) const {
        int darkest = 255;
        for (double dx = -0.5; dx <= 0.5; dx += 0.25)
            for (double dy = -0.5; dy <= 0.5; dy += 0.25)
                darkest = std::min(darkest, At(x + dx, y + dy));
        return darkest;
    }
};

inline Raster Render(const std::string& path, int page, const std::string& scratch, int dpi = 144) {
    Raster raster;
    raster.scale = dpi / 72.0;
    const std::string base = scratch + "/page";
    Run("pdftoppm -gray -r " + std::to_string(dpi) + " -f " + std::to_string(page + 1) + " -l " +
        std::to_string(page + 1) + " -singlefile '" + path + "' '" + base + "' 2>/dev/null");
    std::ifstream in(base + ".pgm", std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> raster.width >> raster.height >> maxval;
    in.get();
    if (magic != "P5" || raster.width <= 0 || raster.height <= 0 || maxval != 255)
        return Raster{};
    raster.pixels.resize(size_t(raster.width) * size_t(raster.height));
    in.read(reinterpret_cast<char*>(raster.pixels.data()), std::streamsize(raster.pixels.size()));
    std::remove((base + ".pgm").c_str());
    return raster;
}

} // namespace pdf
