// The string writer and the glyph decoders of the three fonts.
#pragma once

#include <cstdint>

extern const unsigned char* string;  // the text the next TFT_STRING_WRITE draws, zero-terminated
extern std::uint32_t start_x;        // cursor: left edge of the next glyph cell
extern std::uint32_t start_y;        // top row of the glyph cells of the line
extern std::uint8_t temp_var_1;      // text colour index of the current call
extern std::uint8_t var1;            // text background colour: red
extern std::uint8_t var2;            // green
extern std::uint8_t var3;            // blue

// Draws `string` at (X_START, Y_START) in text colour index `temp_var` (1..5) and font selector
// `select` (1 = 14-pixel, 2 = 18-pixel bold, 3 = 42-pixel bold); leaves `string` at its terminator.
void TFT_STRING_WRITE(std::uint32_t X_START, std::uint32_t Y_START, unsigned char temp_var,
                      unsigned char select);

// Decode one character of font 1, 2 or 3 into the glyph buffer, draw it at the cursor and advance
// the cursor by its width.
void font_display(unsigned char character);
void font_display_1(unsigned char character);
void font_display_2(unsigned char character);
