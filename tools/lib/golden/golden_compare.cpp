#include "tools/lib/golden/golden_compare.hpp"

#include <algorithm>
#include <cstdlib>

namespace golden {

namespace {

Area whole_or(const pictures::RgbPicture& picture, const std::optional<Area>& region) {
    return region ? *region : Area{0, 0, picture.width, picture.height};
}

bool inside(const Area& a, int x, int y) {
    return x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height;
}

bool differs(const pictures::RgbPicture& a, const pictures::RgbPicture& b, std::size_t pixel,
             int tolerance) {
    for (std::size_t c = 0; c < 3; ++c) {
        if (std::abs(int{a.rgb[pixel * 3 + c]} - int{b.rgb[pixel * 3 + c]}) > tolerance) {
            return true;
        }
    }
    return false;
}

}  // namespace

Difference compare(const pictures::RgbPicture& actual, const pictures::RgbPicture& expected,
                   const std::optional<Area>& region, int tolerance) {
    const Area area = whole_or(actual, region);
    Difference d;
    int left = area.x + area.width, right = -1, top = area.y + area.height, bottom = -1;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            if (differs(actual, expected, static_cast<std::size_t>(y) * actual.width + x,
                        tolerance)) {
                ++d.pixels;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (d.pixels > 0) {
        d.box = {left, top, right - left + 1, bottom - top + 1};
    }
    return d;
}

pictures::RgbPicture difference_picture(const pictures::RgbPicture& actual,
                                        const pictures::RgbPicture& expected,
                                        const std::optional<Area>& region, int tolerance) {
    const Area area = whole_or(actual, region);
    pictures::RgbPicture out{expected.width, expected.height, expected.rgb};
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const std::size_t pixel = static_cast<std::size_t>(y) * out.width + x;
            const bool in = inside(area, x, y);
            const bool marked = in && differs(actual, expected, pixel, tolerance);
            for (std::size_t c = 0; c < 3; ++c) {
                std::uint8_t& v = out.rgb[pixel * 3 + c];
                if (marked) {
                    v = c == 1 ? 0 : 255;
                } else {
                    v = static_cast<std::uint8_t>(v / (in ? 3 : 6));
                }
            }
        }
    }
    return out;
}

std::string difference_text(const Difference& d) {
    if (d.pixels == 0) {
        return "no pixel differs";
    }
    return std::to_string(d.pixels) + (d.pixels == 1 ? " pixel differs" : " pixels differ") +
           ", within " + std::to_string(d.box.x) + "," + std::to_string(d.box.y) + " .. " +
           std::to_string(d.box.x + d.box.width - 1) + "," +
           std::to_string(d.box.y + d.box.height - 1);
}

}  // namespace golden
