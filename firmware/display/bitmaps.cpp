#include "firmware/display/bitmaps.hpp"

#include "firmware/base/firmware_ram.hpp"
#include "firmware/display/bus_cycles.hpp"
#include "firmware/display/frame.hpp"

FIRMWARE_RAM std::uint32_t temp_long;

namespace {

// Rows top to bottom, one address per row, pixels taken from the source strictly in order.
template <typename TakePixel>
void blit(std::uint32_t x, std::uint32_t y, unsigned int width, unsigned int height,
          TakePixel take) {
    start_add = pixel_address(x, y);
    for (height_loop = 0; height_loop < height; ++height_loop) {
        write_address(start_add);
        for (width_loop = 0; width_loop < width; ++width_loop) {
            take();
            write_data();
        }
        start_add += kRowPitch;
    }
}

}  // namespace

void TFT_IMAGE_DISPLAY(std::uint32_t image_x_start_pos, std::uint32_t image_y_start_pos,
                       unsigned int image_width, unsigned int image_height,
                       const std::uint32_t* address) {
    blit(image_x_start_pos, image_y_start_pos, image_width, image_height, [&address] {
        temp_long = *address++;
        red_data = static_cast<std::uint8_t>((temp_long >> 16) & 0xFFu);
        green_data = static_cast<std::uint8_t>((temp_long >> 8) & 0xFFu);
        blue_data = static_cast<std::uint8_t>(temp_long & 0xFFu);
    });
}

void TFT_IMAGE_DISPLAY_CHAR(std::uint32_t image_x_start_pos, std::uint32_t image_y_start_pos,
                            unsigned int image_width, unsigned int image_height,
                            const unsigned char* address) {
    blit(image_x_start_pos, image_y_start_pos, image_width, image_height, [&address] {
        red_data = *address++;
        green_data = *address++;
        blue_data = *address++;
    });
}
