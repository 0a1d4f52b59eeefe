/*
 * Sends stored pixels to the display, from one word or one byte triple per pixel. Both blits give
 * draw_rows a callback that sends one row; it holds the source pointer by reference, so each row
 * starts where the last one ended and the image must be packed without padding between rows.
 */
#include "firmware/display/bitmaps.hpp"

#include "firmware/base/firmware_ram.hpp"
#include "firmware/display/bus_cycles.hpp"
#include "firmware/display/frame.hpp"
#include "firmware/display/row_loop.hpp"

FIRMWARE_RAM std::uint32_t temp_long;

namespace {

std::uint8_t byte_of(std::uint32_t word, unsigned index) {
    return static_cast<std::uint8_t>((word >> (8u * index)) & 0xFFu);
}

}  // namespace

// Pixels are taken from the source strictly in order; the current colour (and temp_long) is left
// at the last pixel sent, as when every pixel passes through them.
void TFT_IMAGE_DISPLAY(std::uint32_t image_x_start_pos, std::uint32_t image_y_start_pos,
                       unsigned int image_width, unsigned int image_height,
                       const std::uint32_t* address) {
    const std::uint32_t* source = address;
    draw_rows(pixel_address(image_x_start_pos, image_y_start_pos), image_width, image_height,
              [&source](std::uint32_t pixels) {
                  // An empty row must return here: with row_end equal to source, the do-while
                  // would step past it before its first test and run on through memory.
                  if (pixels == 0) {
                      return;
                  }
                  const std::uint32_t* const row_end = source + pixels;
                  do {
                      const std::uint32_t word = *source++;
                      // Low byte first gives the bus order blue, green, red: 0x00112233 goes out
                      // as 0x33, 0x22, 0x11.
                      write_pixel(byte_of(word, 0), byte_of(word, 1), byte_of(word, 2));
                  } while (source != row_end);
              });
    // If no pixel was sent, source[-1] would lie before the image, so the colour stays unchanged.
    if (source != address) {
        temp_long = source[-1];
        red_data = byte_of(temp_long, 2);
        green_data = byte_of(temp_long, 1);
        blue_data = byte_of(temp_long, 0);
    }
}

void TFT_IMAGE_DISPLAY_CHAR(std::uint32_t image_x_start_pos, std::uint32_t image_y_start_pos,
                            unsigned int image_width, unsigned int image_height,
                            const unsigned char* address) {
    const unsigned char* source = address;
    draw_rows(pixel_address(image_x_start_pos, image_y_start_pos), image_width, image_height,
              [&source](std::uint32_t pixels) {
                  if (pixels == 0) {
                      return;
                  }
                  const unsigned char* const row_end = source + 3 * pixels;
                  do {
                      // Glyph bytes are stored red first, so they are read backwards for the
                      // blue-first bus.
                      write_pixel(source[2], source[1], source[0]);
                      source += 3;
                  } while (source != row_end);
              });
    if (source != address) {
        red_data = source[-3];
        green_data = source[-2];
        blue_data = source[-1];
    }
}
