// A screen is data: a constant table of drawing steps, performed in order by one small routine. The
// compiler checks each table before it reaches flash: every rectangle, image and text lies inside
// the 240 x 320 panel (texts measured with the fonts' own widths).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "firmware/display/fonts.hpp"

namespace layout {

enum class Op : std::uint8_t {
    Background,      // background_colour()
    Fill,            // TFT_IMAGE_WRITE(x, y, w, h, colour)
    Text,            // string = text; TFT_STRING_WRITE(x, y, colour, font)
    Image,           // TFT_IMAGE_DISPLAY(x, y, 14, 22, image)
    Wait,            // Delay_ms(count)
    RaisedBox,       // raised_box(x, y, w, h)
    SunkenBox,       // sunken_box(x, y, w, h)
    RaisedBoxOuter,  // raised_box_outer(x, y, w, h)
    SunkenBoxOuter,  // sunken_box_outer(x, y, w, h)
};

enum class Picture : std::uint8_t { Arrow, Triangle };

struct Step {
    Op op;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t w = 0;  // Wait: the count
    std::uint16_t h = 0;
    std::uint8_t colour = 0;  // fill colour index or text colour index
    std::uint8_t font = 0;    // font selector of a text
    Picture picture = Picture::Arrow;
    const char* text = nullptr;
};

[[nodiscard]] constexpr Step background() {
    return {Op::Background};
}
[[nodiscard]] constexpr Step fill(std::uint16_t x, std::uint16_t y, std::uint16_t w,
                                  std::uint16_t h, std::uint8_t colour) {
    return {Op::Fill, x, y, w, h, colour};
}
[[nodiscard]] constexpr Step text(std::uint16_t x, std::uint16_t y, std::uint8_t colour,
                                  std::uint8_t font, const char* what) {
    return {Op::Text, x, y, 0, 0, colour, font, Picture::Arrow, what};
}
[[nodiscard]] constexpr Step image(std::uint16_t x, std::uint16_t y, Picture picture) {
    return {Op::Image, x, y, 14, 22, 0, 0, picture};
}
[[nodiscard]] constexpr Step wait(std::uint16_t count) {
    return {Op::Wait, 0, 0, count};
}
[[nodiscard]] constexpr Step raised_box(std::uint16_t x, std::uint16_t y, std::uint16_t w,
                                        std::uint16_t h) {
    return {Op::RaisedBox, x, y, w, h};
}
[[nodiscard]] constexpr Step sunken_box(std::uint16_t x, std::uint16_t y, std::uint16_t w,
                                        std::uint16_t h) {
    return {Op::SunkenBox, x, y, w, h};
}
[[nodiscard]] constexpr Step raised_box_outer(std::uint16_t x, std::uint16_t y, std::uint16_t w,
                                              std::uint16_t h) {
    return {Op::RaisedBoxOuter, x, y, w, h};
}
[[nodiscard]] constexpr Step sunken_box_outer(std::uint16_t x, std::uint16_t y, std::uint16_t w,
                                              std::uint16_t h) {
    return {Op::SunkenBoxOuter, x, y, w, h};
}

// Width in pixels of `what` in font selector `font` (1..3), from the fonts' width tables.
constexpr std::uint32_t text_width(const char* what, std::uint8_t font) {
    const std::uint8_t* widths = font == 1   ? font_checks::kWithoutbold14Widths
                                 : font == 2 ? font_checks::kFoobar118bWidths
                                             : font_checks::kFoobar140bWidths;
    std::uint32_t width = 0;
    for (; *what != '\0'; ++what) {
        const auto code = static_cast<unsigned char>(*what);
        width += (code >= 0x20 && code <= 0x7E) ? widths[code - 0x20] : 1000;  // 1000: never fits
    }
    return width;
}

constexpr std::uint32_t cell_height(std::uint8_t font) {
    return font == 1 ? 14 : font == 2 ? 18 : 42;
}

constexpr bool fits_panel(const Step& step) {
    constexpr std::uint32_t kWidth = 240;
    constexpr std::uint32_t kHeight = 320;
    switch (step.op) {
        case Op::Background:
        case Op::Wait:
            return true;
        case Op::Text:
            return step.font >= 1 && step.font <= 3 &&
                   step.x + text_width(step.text, step.font) <= kWidth &&
                   step.y + cell_height(step.font) <= kHeight;
        case Op::RaisedBoxOuter:
        case Op::SunkenBoxOuter:  // right line one column right of the body, bottom line one row
                                  // below
            return step.x + step.w + 1u <= kWidth && step.y + step.h + 1u <= kHeight;
        case Op::RaisedBox:
        case Op::SunkenBox:
            return step.x + step.w <= kWidth && step.y + step.h + 1u <= kHeight;
        case Op::Fill:
        case Op::Image:
            return step.x + step.w <= kWidth && step.y + step.h <= kHeight;
    }
    return false;
}

template <std::size_t N>
constexpr bool fits_panel(const Step (&steps)[N]) {
    return std::all_of(std::begin(steps), std::end(steps),
                       [](const Step& step) { return fits_panel(step); });
}

template <std::size_t N>
constexpr std::size_t count_of(const Step (&steps)[N], Op op) {
    return static_cast<std::size_t>(std::count_if(
        std::begin(steps), std::end(steps), [op](const Step& step) { return step.op == op; }));
}

// Performs the steps in order.
void perform(const Step* steps, std::size_t count);

template <std::size_t N>
void perform(const Step (&steps)[N]) {
    perform(steps, N);
}

}  // namespace layout
