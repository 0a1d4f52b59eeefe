#include "firmware/display/fills.hpp"

#include <array>

#include "firmware/base/firmware_ram.hpp"
#include "firmware/display/bus_cycles.hpp"
#include "firmware/display/frame.hpp"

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

}  // namespace

void TFT_IMAGE_WRITE(std::uint32_t image_x_start_pos, std::uint32_t image_y_start_pos,
                     unsigned int image_width, unsigned int image_height, unsigned char colour) {
    start_add = pixel_address(image_x_start_pos, image_y_start_pos);
    if (colour >= 1 && colour <= kFillPalette.size()) {
        set_current_colour(kFillPalette[colour - 1u]);
    }
    for (height_loop = 0; height_loop < image_height; ++height_loop) {
        write_address(start_add);
        for (width_loop = 0; width_loop < image_width; ++width_loop) {
            write_data();
        }
        start_add += kRowPitch;
    }
}

void background_colour() {
    start_add = 0;
    for (height_loop = 0; height_loop < kFrameHeight; ++height_loop) {
        write_address(start_add);
        for (width_loop = 0; width_loop < kFrameWidth; ++width_loop) {
            set_current_colour(kScreenGrey);
            write_data();
        }
        start_add += kRowPitch;
    }
}
