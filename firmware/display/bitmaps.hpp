// Blits of ready-made pixels: bitmap images (one 0x00RRGGBB word per pixel) and decoded glyph cells
// (three bytes per pixel, red, green, blue).
#pragma once

#include <cstdint>

extern std::uint32_t temp_long;  // image word of the pixel being sent; keeps the last one

void TFT_IMAGE_DISPLAY(std::uint32_t image_x_start_pos, std::uint32_t image_y_start_pos,
                       unsigned int image_width, unsigned int image_height,
                       const std::uint32_t* address);
void TFT_IMAGE_DISPLAY_CHAR(std::uint32_t image_x_start_pos, std::uint32_t image_y_start_pos,
                            unsigned int image_width, unsigned int image_height,
                            const unsigned char* address);
