// Decoding of one run-length-encoded glyph record into a cell of coloured pixels, and the state the
// decoder leaves behind. One routine serves the three fonts; a font is its table, its glyph data
// and the foreground colour of each text colour index.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "firmware/display/fonts.hpp"

struct TextColour {
    std::uint8_t red, green, blue;
};

struct GlyphFont {
    const std::int32_t* table;    // 99 words: header, then the record offset of 0x20 .. 0x7E
    const std::uint8_t* records;  // glyph records: length, width, run tokens
    TextColour foreground[5];     // by text colour index 1..5
};

namespace glyph_buffer {

// Bytes of the largest W x H cell of one font, 3 bytes a pixel.
constexpr std::size_t largest_cell_bytes(const std::int32_t (&table)[font_checks::kTableWords],
                                         const std::uint8_t* records) {
    std::size_t largest = 0;
    const auto height = static_cast<std::size_t>(table[2]);
    for (std::size_t index = 0; index < font_checks::kCharacters; ++index) {
        const std::size_t width = records[font_checks::offset_of(table, index) + 1];
        const std::size_t bytes = width * height * 3;
        largest = std::max(largest, bytes);
    }
    return largest;
}

}  // namespace glyph_buffer

// Room for the largest cell of the three fonts ("%" of the 42-pixel font, 48 x 42 pixels), so no
// glyph can run past the end of the buffer.
inline constexpr std::size_t kGlyphBufferBytes =
    std::max({glyph_buffer::largest_cell_bytes(g_sFontWithoutbold14, g_pucWithoutbold14Data),
              glyph_buffer::largest_cell_bytes(g_sFontFoobar118b, g_pucFoobar118bData),
              glyph_buffer::largest_cell_bytes(g_sFontFoobar140b, g_pucFoobar140bData)});

extern unsigned char pixel_data[kGlyphBufferBytes];  // decoded cell: red, green, blue a pixel
extern std::uint32_t no_of_data_bytes;  // bytes of pixel_data written for the current glyph
extern std::uint32_t offset;            // read position in the glyph data
extern std::uint8_t no_of_bytes;        // length of the current record
extern std::uint8_t bytes_cnt;          // bytes of the current record consumed so far
extern std::uint8_t data;               // the current token byte
extern std::uint32_t cnt;               // pixels emitted so far of the current run
extern std::uint8_t pixel_width;        // width of the current glyph
extern std::uint8_t character_height;   // cell height of the current font

// Decodes `character` of `font` into pixel_data in the text colours (background var1..var3,
// foreground by temp_var_1), draws the cell at (start_x, start_y) and adds its width to start_x.
// Pixels the record's runs leave out take the background colour, so the cell is always complete.
// A character outside 0x20 .. 0x7E has no record: nothing is drawn and the cursor stays, so a
// stray byte cannot push the rest of a line past the room its caller laid out for it.
// Every W x H cell of `font` must fit in pixel_data.
void draw_glyph(const GlyphFont& font, unsigned char character);
