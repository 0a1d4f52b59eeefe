/*
 * Fills rectangles with one colour taken from the shared colour globals. A fill first selects a
 * palette colour or keeps the current one, then fill_rows sends it for each pixel, row by row. The
 * colour stays selected afterwards, until another operation sets it.
 */
#include "firmware/display/fills.hpp"

#include <array>

#include "firmware/base/firmware_ram.hpp"
#include "firmware/display/bus_cycles.hpp"
#include "firmware/display/frame.hpp"
#include "firmware/display/row_loop.hpp"

FIRMWARE_RAM std::uint32_t start_add;
FIRMWARE_RAM std::uint32_t height_loop;
FIRMWARE_RAM std::uint32_t width_loop;

namespace {

struct Colour {
    std::uint8_t red, green, blue;
};

constexpr Colour kScreenGrey{144, 144, 144};

// Index 1..5 of TFT_IMAGE_WRITE.
constexpr std::array<Colour, 5> kFillPalette = {{
    {0, 0, 0},        // black
    {0, 0, 255},      // blue
    {255, 255, 255},  // white
    {28, 141, 255},   // light blue
    kScreenGrey,      // grey
}};

void set_current_colour(const Colour& colour) {
    red_data = colour.red;
    green_data = colour.green;
    blue_data = colour.blue;
}

// Rows of pixels in the current colour, from the display address `first_row` on.
void fill_rows(std::uint32_t first_row, std::uint32_t width, std::uint32_t height) {
    // Local copies let the pixel loop run without reloading the globals for each pixel.
    const std::uint8_t blue = blue_data;
    const std::uint8_t green = green_data;
    const std::uint8_t red = red_data;
    draw_rows(first_row, width, height, [blue, green, red](std::uint32_t pixels) {
        // Without this test a width of 0 would wrap --pixels to 4294967295 and keep sending.
        if (pixels != 0) {
            do {
                write_pixel(blue, green, red);
            } while (--pixels != 0);
        }
    });
}

}  // namespace

void TFT_IMAGE_WRITE(std::uint32_t image_x_start_pos, std::uint32_t image_y_start_pos,
                     unsigned int image_width, unsigned int image_height, unsigned char colour) {
    // Index 4 picks entry 3, {28, 141, 255}; 0 must be kept out, as 0 - 1u would wrap far past the
    // array.
    if (colour >= 1 && colour <= kFillPalette.size()) {
        set_current_colour(kFillPalette[colour - 1u]);
    }
    fill_rows(pixel_address(image_x_start_pos, image_y_start_pos), image_width, image_height);
}

void background_colour() {
    set_current_colour(kScreenGrey);
    fill_rows(0, kFrameWidth, kFrameHeight);
}
