#include "tools/lib/pictures/picture_scale.hpp"

#include <algorithm>
#include <cstddef>

#include "tools/lib/pictures/png_writer.hpp"

namespace pictures {

std::optional<int> parse_scale(const std::string& text) {
    // Decimal digits, leading zeros allowed as in every count of the tools ("02" is 2).
    const std::size_t first = std::min(text.find_first_not_of('0'), text.size() - 1);
    const std::string digit = text.empty() ? "" : text.substr(first);
    if (digit.size() != 1 || digit[0] < '1' || digit[0] > '0' + kMaxScale) {
        return std::nullopt;
    }
    return digit[0] - '0';
}

std::string scale_refusal(const std::string& text) {
    return "--scale wants a whole number from 1 to " + std::to_string(kMaxScale) + ", not '" +
           text + "'";
}

std::vector<std::uint8_t> scale_picture(const std::vector<std::uint8_t>& rgb, int width, int height,
                                        int scale) {
    if (scale <= 1 || width <= 0 || height <= 0 ||
        rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
        return rgb;  // nothing to enlarge, or a malformed picture that the writer refuses
    }
    const auto n = static_cast<std::size_t>(scale);
    const auto w = static_cast<std::size_t>(width);
    const std::size_t row_bytes = w * n * 3;
    std::vector<std::uint8_t> out(rgb.size() * n * n);
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        std::uint8_t* row = out.data() + y * n * row_bytes;
        for (std::size_t x = 0; x < w; ++x) {
            for (std::size_t copy = 0; copy < n; ++copy) {
                std::copy_n(rgb.data() + (y * w + x) * 3, 3, row + (x * n + copy) * 3);
            }
        }
        for (std::size_t copy = 1; copy < n; ++copy) {
            std::copy_n(row, row_bytes, row + copy * row_bytes);
        }
    }
    return out;
}

bool write_scaled_png(const std::string& path, int width, int height,
                      const std::vector<std::uint8_t>& rgb, int scale, std::string* error) {
    if (scale <= 1) {
        return pictures::write_png(path, width, height, rgb, error);
    }
    return pictures::write_png(path, width * scale, height * scale,
                               scale_picture(rgb, width, height, scale), error);
}

}  // namespace pictures
