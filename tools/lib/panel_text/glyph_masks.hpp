// The glyphs of the firmware's three fonts as masks: each character's W x H cell with the pixels
// its runs paint in the foreground, decoded from the fonts' run-length tables as the firmware's
// glyph decoder reads them (a token's high nibble background pixels, then its low nibble
// foreground; 00 N: 8 N background pixels; what the runs leave out of the cell is background).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace panel_text {

struct GlyphMask {
    char character = ' ';
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> foreground;  // width x height, row by row: 1 where painted
    int painted = 0;                       // foreground pixels
};

struct FontMasks {
    int number = 0;  // the string writer's font selector: 1 (14 px), 2 (18 px bold), 3 (42 px)
    int height = 0;
    std::vector<GlyphMask> glyphs;  // 0x20 .. 0x7E
};

// The three fonts, by number 1..3.
std::span<const FontMasks> font_masks();

}  // namespace panel_text
