// Reads a PNG file as 8-bit R G B rows, top to bottom (golden screens, text read off a picture).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pictures {

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// The picture, or nullopt with `error` saying why it cannot be read.
std::optional<RgbPicture> read_png(const std::string& path, std::string& error);

// A picture of whole multiples of `width` x `height` (a panel written with --scale N) brought back
// to that size, one pixel of each N x N block; any other picture as it is.
RgbPicture unscaled(RgbPicture picture, int width, int height);

}  // namespace pictures
