#include "print/FittedText.h"

#include <algorithm>
#include <cmath>

namespace {

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (c == ' ') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// Where the UTF-8 character after byte i begins.
std::size_t NextCharacter(const std::string& s, std::size_t i) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

float Width(const TextWidth& measure, const std::string& s, float size) {
    return s.empty() ? 0 : measure(s.data(), s.size(), size);
}

// The word in pieces no wider than `width`, each at least one character. A figure is broken
// before its decimal comma when both parts fit, so that the grosze go on together.
std::vector<std::string> Broken(const std::string& word, float width, float size,
                                const TextWidth& measure) {
    std::vector<std::string> pieces;
    const std::size_t comma = word.rfind(',');
    if (comma != std::string::npos && comma > 0 &&
        Width(measure, word.substr(0, comma), size) <= width &&
        Width(measure, word.substr(comma), size) <= width)
        return {word.substr(0, comma), word.substr(comma)};
    std::string piece;
    for (std::size_t i = 0; i < word.size();) {
        const std::size_t next = NextCharacter(word, i);
        const std::string longer = piece + word.substr(i, next - i);
        if (!piece.empty() && Width(measure, longer, size) > width) {
            pieces.push_back(piece);
            piece = word.substr(i, next - i);
        } else {
            piece = longer;
        }
        i = next;
    }
    if (!piece.empty())
        pieces.push_back(piece);
    return pieces;
}

// The first `bytes` of the text, ending on a character's start.
std::string Beginning(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes)
        return text;
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
        --bytes;
    return text.substr(0, bytes);
}

FittedText Wrapped(const std::string& text, float width, float size, float minSize,
                   const TextWidth& measure);

} // namespace

FittedText FitText(const std::string& whole, float width, float size, float minSize,
                   const TextWidth& measure, std::size_t maxLines) {
    maxLines = std::max<std::size_t>(1, maxLines);
    // No character of the page's face is narrower than a point even in the smallest type, so
    // a line never holds more characters than its width in points, of at most 4 bytes each.
    const std::size_t enough = maxLines * (std::size_t(std::max(0.0f, width)) + 1) * 4 + 64;
    const std::string text = Beginning(whole, enough);
    FittedText fitted = Wrapped(text, width, size, minSize, measure);
    if (fitted.lines.size() <= maxLines && text.size() == whole.size())
        return fitted;
    fitted.lines.resize(std::min(fitted.lines.size(), maxLines));
    std::string& last = fitted.lines.back();
    while (!last.empty() && Width(measure, last + "…", fitted.size) > width) {
        std::size_t cut = last.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(last[cut]) & 0xC0) == 0x80)
            --cut;
        last.resize(cut);
    }
    last += "…";
    return fitted;
}

namespace {

FittedText Wrapped(const std::string& text, float width, float size, float minSize,
                   const TextWidth& measure) {
    FittedText fitted;
    fitted.size = size;
    // Most texts fit as they are: one measurement.
    if (Width(measure, text, size) <= width) {
        fitted.lines.push_back(text);
        return fitted;
    }
    const std::vector<std::string> words = Words(text);
    if (words.empty()) {
        fitted.lines.emplace_back();
        return fitted;
    }
    float widest = 0;
    for (const std::string& word : words)
        widest = std::max(widest, Width(measure, word, size));
    if (widest > width) {
        // Text width grows in proportion to the size, so one step finds the size; half a
        // point less leaves room for the rounding of each glyph.
        const float scaled = size * width / widest;
        fitted.size = std::max(minSize, std::min(size, std::floor(scaled * 2) / 2));
        while (fitted.size > minSize && [&] {
            for (const std::string& word : words)
                if (Width(measure, word, fitted.size) > width)
                    return true;
            return false;
        }())
            fitted.size = std::max(minSize, fitted.size - 0.5f);
    }
    std::string line;
    for (const std::string& word : words) {
        const std::string longer = line.empty() ? word : line + " " + word;
        if (Width(measure, longer, fitted.size) <= width) {
            line = longer;
            continue;
        }
        if (!line.empty())
            fitted.lines.push_back(line);
        line.clear();
        if (Width(measure, word, fitted.size) <= width) {
            line = word;
            continue;
        }
        std::vector<std::string> pieces = Broken(word, width, fitted.size, measure);
        for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
            fitted.lines.push_back(pieces[i]);
        line = pieces.empty() ? std::string() : pieces.back();
    }
    if (!line.empty() || fitted.lines.empty())
        fitted.lines.push_back(line);
    return fitted;
}

} // namespace
