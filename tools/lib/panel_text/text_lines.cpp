#include "tools/lib/panel_text/text_lines.hpp"

#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

namespace panel_text {

namespace {

std::string hex_colour(const Colour& c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.red, c.green, c.blue);
    return text;
}

}  // namespace

std::string run_line(const TextRun& run) {
    return std::to_string(run.x) + "," + std::to_string(run.y) + " " + std::to_string(run.width) +
           "x" + std::to_string(run.height) + " font " + std::to_string(run.font) + " " +
           hex_colour(run.foreground) + " on " + hex_colour(run.background) + ": " + run.text;
}

std::optional<Region> parse_region(const std::string& text, int width, int height,
                                   std::string& error) {
    std::vector<int> numbers;
    std::string_view rest(text);
    for (;;) {
        const std::size_t comma = rest.find(',');
        const std::string_view part = rest.substr(0, comma);
        int value = 0;
        const auto [stop, fault] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || fault != std::errc{} || stop != part.data() + part.size() ||
            value < 0) {
            numbers.clear();
            break;
        }
        numbers.push_back(value);
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }
    if (numbers.size() != 4) {
        error =
            "--region wants X,Y,W,H (four whole numbers with commas between), not '" + text + "'";
        return std::nullopt;
    }
    const Region r{numbers[0], numbers[1], numbers[2], numbers[3]};
    if (r.width == 0 || r.height == 0 || r.x + r.width > width || r.y + r.height > height) {
        error = "--region " + text + " is empty or leaves the " + std::to_string(width) + " x " +
                std::to_string(height) + " picture";
        return std::nullopt;
    }
    return r;
}

}  // namespace panel_text
