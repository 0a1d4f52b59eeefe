// The two 14 x 22 bitmap images, one 0x00RRGGBB word per pixel, row-major. They are drawn from
// their letter pictures at compile time, so the pictures below are the images.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace images {

inline constexpr unsigned kWidth = 14;
inline constexpr unsigned kHeight = 22;
using Image = std::array<std::uint32_t, kWidth * kHeight>;

struct Ink {
    char letter;
    std::uint32_t rgb;  // 0x00RRGGBB
};

constexpr std::uint32_t rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return (red << 16) | (green << 8) | blue;
}

inline constexpr std::uint32_t kGrey = rgb(144, 144, 144);  // the screen background

// Not constexpr: reaching it while an image is painted at compile time stops the build.
inline void picture_error(const char* /*why*/) {}

template <std::size_t Inks>
constexpr Image paint(const std::array<std::string_view, kHeight>& rows,
                      const std::array<Ink, Inks>& inks) {
    Image image{};
    for (std::size_t row = 0; row < kHeight; ++row) {
        if (rows[row].size() != kWidth) {
            picture_error("every row of an image is 14 pixels wide");
        }
        for (std::size_t column = 0; column < kWidth; ++column) {
            bool found = false;
            for (const Ink& ink : inks) {
                if (ink.letter == rows[row][column]) {
                    image[row * kWidth + column] = ink.rgb;
                    found = true;
                }
            }
            if (!found) {
                picture_error("a letter of the picture has no colour");
            }
        }
    }
    return image;
}

constexpr std::size_t count(const Image& image, std::uint32_t colour) {
    return static_cast<std::size_t>(std::count(image.begin(), image.end(), colour));
}

}  // namespace images

// A left-pointing amber marker with a black outline on the screen grey.
inline constexpr images::Image arrow3 = images::paint(
    {{
        "..............", "..............", "..............", ".........KK...", "........KYK...",
        ".......KYYK...", "......KfYYK...", ".....KgaYYK...", "....KbYaYYK...", "...KeYYaYYK...",
        "..KcdYYaYYK...", ".KYcdYYaYYK...", "..KYcdYaYYK...", "...KYeYaYYK...", "....KYbaYYK...",
        ".....KYbYYK...", "......KhYYK...", ".......KYYK...", "........KYK...", ".........KK...",
        "..............", "..............",
    }},
    std::array<images::Ink, 11>{{
        {'.', images::kGrey},
        {'Y', images::rgb(255, 201, 14)},
        {'K', images::rgb(0, 0, 0)},
        {'a', images::rgb(255, 199, 8)},
        {'b', images::rgb(255, 197, 0)},
        {'c', images::rgb(255, 195, 0)},
        {'d', images::rgb(255, 200, 13)},
        {'e', images::rgb(255, 196, 0)},
        {'f', images::rgb(255, 198, 3)},
        {'g', images::rgb(255, 199, 5)},
        {'h', images::rgb(255, 201, 17)},
    }});

// A red warning triangle with a black outline and a white exclamation mark on the screen grey.
inline constexpr images::Image Triangle = images::paint(
    {{
        "..............", "......K.......", "......KK......", "......KK......", ".....KRRK.....",
        ".....KRRK.....", ".....KRRK.....", "....KRRRRK....", "....KRRRRK....", "....KRWRRK....",
        "...KRRWRRRK...", "...KRRWRRRK...", "...KRRWRRRK...", "..KRRRWRRRRK..", "..KRRRWRRRRK..",
        ".KRRRRWRRRRRK.", ".KRRRRRRRRRRK.", ".KRRRRWRRRRRK.", "KRRRRRRRRRRRRK", "KKKKKKKKKKKKKK",
        "..............", "..............",
    }},
    std::array<images::Ink, 4>{{
        {'.', images::kGrey},
        {'R', images::rgb(237, 28, 36)},
        {'K', images::rgb(0, 0, 0)},
        {'W', images::rgb(255, 255, 255)},
    }});

static_assert(images::count(arrow3, images::kGrey) == 210);
static_assert(images::count(arrow3, images::rgb(255, 201, 14)) == 42);
static_assert(images::count(arrow3, images::rgb(0, 0, 0)) == 34);
static_assert(images::count(arrow3, images::rgb(255, 199, 8)) == 8);
static_assert(images::count(Triangle, images::kGrey) == 165);
static_assert(images::count(Triangle, images::rgb(237, 28, 36)) == 86);
static_assert(images::count(Triangle, images::rgb(0, 0, 0)) == 49);
static_assert(images::count(Triangle, images::rgb(255, 255, 255)) == 8);
