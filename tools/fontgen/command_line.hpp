// The command line of fontgen.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace fontgen {

struct Options {
    std::optional<std::filesystem::path> out_dir;   // where the font headers are written
    std::optional<std::filesystem::path> specimen;  // PNG picture of the fonts
    std::filesystem::path font_dir = "/usr/share/fonts/truetype/dejavu";
    int zoom = 1;
    bool help = false;
    bool version = false;
};

inline constexpr int kMaxZoom = 16;

std::string usage_text();

// Throws std::invalid_argument with a message fit for the user on anything it does not accept.
Options parse_command_line(std::span<const std::string> arguments);

}  // namespace fontgen
