// Text read off a panel picture: runs of glyph cells of one of the firmware's fonts, each cell
// matching its glyph's mask exactly in two colours (the text's background and foreground), next
// to each other as the string writer puts them. An exact match, not a guess: a cell whose pixels
// differ anywhere from the glyph is not that glyph.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace panel_text {

struct Colour {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

struct Region {
    int x = 0, y = 0, width = 0, height = 0;
};

// A picture: width x height pixels, R G B each, rows top to bottom.
struct Picture {
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> rgb;
    Colour at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

struct TextRun {
    std::string text;
    int font = 0;  // 1..3 as the string writer numbers them
    int x = 0;     // the first cell's top-left corner
    int y = 0;
    int width = 0;  // of the cells together
    int height = 0;
    Colour foreground;
    Colour background;
};

// The run that covers the most glyph pixels inside `region` (which must lie in the picture), or
// nullopt when no glyph other than a space matches there. Spaces between glyphs are kept, those
// at either end left out.
std::optional<TextRun> read_text(const Picture& picture, const Region& region);

// Every run of the picture with a letter or digit in it, top to bottom, then left to right; runs
// that overlap a run with more glyph pixels are left out. A glyph whose painted pixels are a plain
// bar ('l', 'I', '|', '-') reads wherever a screen draws a line, so such glyphs at either end of a
// run are left out, and a run of nothing else is no run.
std::vector<TextRun> read_all_text(const Picture& picture);

}  // namespace panel_text
