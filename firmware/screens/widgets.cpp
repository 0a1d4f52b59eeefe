#include "firmware/screens/widgets.hpp"

#include "firmware/display/fills.hpp"

namespace {

constexpr unsigned char kBlack = 1;
constexpr unsigned char kWhite = 3;
constexpr unsigned char kGrey = 5;

// Body, bottom line below the body, then right line, top line and left line: the right line on the
// body's last column, drawn before the top line so that the top-right pixel is the top line's.
void inner_box(std::uint32_t x, std::uint32_t y, unsigned int w, unsigned int h,
               unsigned char bottom_right, unsigned char top_left) {
    TFT_IMAGE_WRITE(x, y, w, h, kGrey);
    TFT_IMAGE_WRITE(x, y + h, w, 1, bottom_right);
    TFT_IMAGE_WRITE(x + w - 1, y, 1, h, bottom_right);
    TFT_IMAGE_WRITE(x, y, w, 1, top_left);
    TFT_IMAGE_WRITE(x, y, 1, h, top_left);
}

// Body, bottom line, top line, then the right line one column outside the body, and the left line.
void outer_box(std::uint32_t x, std::uint32_t y, unsigned int w, unsigned int h,
               unsigned char bottom_right, unsigned char top_left) {
    TFT_IMAGE_WRITE(x, y, w, h, kGrey);
    TFT_IMAGE_WRITE(x, y + h, w, 1, bottom_right);
    TFT_IMAGE_WRITE(x, y, w, 1, top_left);
    TFT_IMAGE_WRITE(x + w, y, 1, h, bottom_right);
    TFT_IMAGE_WRITE(x, y, 1, h, top_left);
}

}  // namespace

void raised_box(std::uint32_t x, std::uint32_t y, unsigned int w, unsigned int h) {
    inner_box(x, y, w, h, kBlack, kWhite);
}

void sunken_box(std::uint32_t x, std::uint32_t y, unsigned int w, unsigned int h) {
    inner_box(x, y, w, h, kWhite, kBlack);
}

void raised_box_outer(std::uint32_t x, std::uint32_t y, unsigned int w, unsigned int h) {
    outer_box(x, y, w, h, kBlack, kWhite);
}

void sunken_box_outer(std::uint32_t x, std::uint32_t y, unsigned int w, unsigned int h) {
    outer_box(x, y, w, h, kWhite, kBlack);
}
