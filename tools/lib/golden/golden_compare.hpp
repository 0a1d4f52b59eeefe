// A picture against its golden: which pixels differ (a colour channel further apart than the
// tolerance, inside the region looked at), their count and bounding box, and a picture of the
// differences for people.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/lib/pictures/png_reader.hpp"

namespace golden {

// A rectangle of the picture: columns x .. x + width - 1, rows y .. y + height - 1.
struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};

struct Difference {
    std::uint64_t pixels = 0;
    Area box;  // the smallest rectangle holding every differing pixel (empty when none)
};

// Both pictures of one size; `region` within it (the whole picture when absent); tolerance 0..255.
Difference compare(const pictures::RgbPicture& actual, const pictures::RgbPicture& expected,
                   const std::optional<Area>& region, int tolerance);

// The expected picture dimmed to a third, each differing pixel magenta, outside the region
// darker still.
pictures::RgbPicture difference_picture(const pictures::RgbPicture& actual,
                                        const pictures::RgbPicture& expected,
                                        const std::optional<Area>& region, int tolerance);

// "3 pixels differ, within 10,20 .. 12,20"
std::string difference_text(const Difference& difference);

}  // namespace golden
