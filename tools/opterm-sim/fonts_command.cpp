#include "tools/opterm-sim/fonts_command.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "sim/board/board.hpp"
#include "sim/board/runner.hpp"
#include "sim/core/stop_request.hpp"
#include "tools/lib/command_line/option_value.hpp"
#include "tools/lib/command_line/output_paths.hpp"
#include "tools/lib/command_line/stop_on_signals.hpp"
#include "tools/lib/pictures/picture_scale.hpp"
#include "tools/lib/pictures/png_writer.hpp"
#include "tools/opterm-sim/panel_size.hpp"
#include "tools/opterm-sim/text_command.hpp"

namespace opterm_sim {

namespace {

constexpr std::uint32_t kMargin = 4;       // around the text on each panel
constexpr std::uint32_t kLineGap = 4;      // between lines of one font
constexpr std::uint32_t kFontGap = 12;     // between the last line of a font and the next font
constexpr std::uint32_t kPanelGap = 8;     // strip between panels in the picture
constexpr std::uint8_t kStripLevel = 224;  // light grey strip, unlike any text colour

struct SpecimenFont {
    int font;
    int colour;
};
constexpr SpecimenFont kSpecimenFonts[] = {{1, 3}, {2, 1}, {3, 1}};

struct Line {
    std::string text;
    std::uint32_t y;
    SpecimenFont face;
};
using Panel = std::vector<Line>;

// The characters 0x20 .. 0x7E in order, broken into lines that fit between the margins.
std::vector<std::string> lines_of(int font) {
    std::vector<std::string> lines(1);
    for (char character = 0x20; character <= 0x7E; ++character) {
        const std::string longer = lines.back() + character;
        if (!lines.back().empty() && text_width(longer, font) > kPanelWidth - 2 * kMargin) {
            lines.emplace_back(1, character);
        } else {
            lines.back() = longer;
        }
    }
    return lines;
}

// Lines flow down a panel and over to the next; a font that does not fit whole below the fonts
// already on a panel starts on a fresh one.
std::vector<Panel> lay_out() {
    std::vector<Panel> panels(1);
    std::uint32_t y = kMargin;
    const std::uint32_t bottom = kPanelHeight - kMargin;
    for (const SpecimenFont& face : kSpecimenFonts) {
        const auto lines = lines_of(face.font);
        const std::uint32_t height = cell_height(face.font);
        if (!panels.back().empty()) {
            y += kFontGap - kLineGap;
            const auto block = static_cast<std::uint32_t>(lines.size()) * (height + kLineGap);
            if (y + block - kLineGap > bottom) {
                panels.emplace_back();
                y = kMargin;
            }
        }
        for (const std::string& text : lines) {
            if (y + height > bottom) {
                panels.emplace_back();
                y = kMargin;
            }
            panels.back().push_back({text, y, face});
            y += height + kLineGap;
        }
    }
    return panels;
}

// The panels side by side, a strip between each two.
std::vector<std::uint8_t> compose(const std::vector<std::vector<std::uint8_t>>& pictures,
                                  std::uint32_t width) {
    std::vector<std::uint8_t> rgb(std::size_t{width} * kPanelHeight * 3, kStripLevel);
    for (std::size_t panel = 0; panel < pictures.size(); ++panel) {
        const std::size_t left = panel * (kPanelWidth + kPanelGap);
        for (std::size_t row = 0; row < kPanelHeight; ++row) {
            const auto from =
                pictures[panel].begin() + static_cast<std::ptrdiff_t>(row * kPanelWidth * 3);
            std::copy(from, from + kPanelWidth * 3,
                      rgb.begin() + static_cast<std::ptrdiff_t>((row * width + left) * 3));
        }
    }
    return rgb;
}

}  // namespace

command_line::ExitStatus run_fonts(const command_line::Args& args, std::ostream& out,
                                   std::ostream& err) {
    std::string png = command_line::default_output("opterm-sim", "fonts.png");
    int scale = 1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--png" && args[i] != "--scale") {
            return command_line::fail(err, "opterm-sim fonts", "unknown argument '" + args[i] + "'",
                                      command_line::ExitStatus::BadArguments);
        }
        const bool is_png = args[i] == "--png";
        std::string value;
        std::string error;
        if (!command_line::take_option_value(args, i, is_png ? "a file name" : "a value", value,
                                             error)) {
            return command_line::fail(err, "opterm-sim fonts", error,
                                      command_line::ExitStatus::BadArguments);
        }
        if (is_png) {
            png = value;
            continue;
        }
        const auto scaled = pictures::parse_scale(value);
        if (!scaled) {
            return command_line::fail(err, "opterm-sim fonts", pictures::scale_refusal(value),
                                      command_line::ExitStatus::BadArguments);
        }
        scale = *scaled;
    }
    if (const std::string why = command_line::output_file_problem(png); !why.empty()) {
        return command_line::fail(err, "opterm-sim fonts", "--png: " + why,
                                  command_line::ExitStatus::Failed);
    }

    // For the whole command, the picture included: Ctrl-C during the firmware's steps ends them
    // (exit 130), one while the picture is written lets it finish whole.
    const command_line::StopOnSignals stop_on_signals;
    const auto stopped = [] {
        return sim::stop_requested() ? command_line::ExitStatus::Interrupted
                                     : command_line::ExitStatus::FirmwareStopped;
    };
    auto board = std::make_unique<sim::Board>();
    if (!start_up_firmware(*board, err)) {
        return stopped();
    }
    std::vector<std::vector<std::uint8_t>> pictures;
    for (const Panel& panel : lay_out()) {
        if (!fill_background(*board, err)) {
            return stopped();
        }
        for (const Line& line : panel) {
            if (!write_string(*board, line.text, kMargin, line.y, line.face.colour, line.face.font,
                              err)) {  // cppcheck-suppress useStlAlgorithm ; writes, not a test
                return stopped();
            }
        }
        pictures.push_back(board->display.panel_rgb());
    }

    // cppcheck-suppress shadowVariable ; the outer one is a member of another struct
    const auto count = static_cast<std::uint32_t>(pictures.size());
    const std::uint32_t width = count * kPanelWidth + (count - 1) * kPanelGap;
    std::string error;
    if (!pictures::write_scaled_png(png, static_cast<int>(width), static_cast<int>(kPanelHeight),
                                    compose(pictures, width), scale, &error)) {
        return command_line::fail(err, "opterm-sim", "cannot write the specimen picture: " + error,
                                  command_line::ExitStatus::Failed);
    }
    out << "the 95 characters of fonts 1, 2 and 3 on " << count
        << " panels of 240 x 320, side by side: " << png << "\n";
    return stop_on_signals.after_signal(command_line::ExitStatus::Success, err, "opterm-sim fonts");
}

}  // namespace opterm_sim
