// Filled rectangles in the five-colour palette and the whole-screen grey background.
#pragma once

#include <cstdint>

// Fill colour index 1..5: black, blue, white, light blue, grey. Any other index leaves the current
// colour as the last drawing operation left it.
void TFT_IMAGE_WRITE(std::uint32_t image_x_start_pos, std::uint32_t image_y_start_pos,
                     unsigned int image_width, unsigned int image_height, unsigned char colour);
void background_colour();
