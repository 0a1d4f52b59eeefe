// Text runs as `read-text` prints them, one line each:
//   12,200 30x42 font 3 #FFFF00 on #000000: 05
#pragma once

#include <optional>
#include <string>

#include "tools/lib/panel_text/text_reader.hpp"

namespace panel_text {

std::string run_line(const TextRun& run);

// "X,Y,W,H" as four whole numbers, lying within a picture of `width` x `height` with W and H
// above 0; nullopt with `error` ("--region ...") otherwise.
std::optional<Region> parse_region(const std::string& text, int width, int height,
                                   std::string& error);

}  // namespace panel_text
