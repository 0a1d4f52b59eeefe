#include "tools/opterm-sim/text_command.hpp"

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "firmware/app/start_up.hpp"
#include "firmware/display/fills.hpp"
#include "firmware/display/fonts.hpp"
#include "firmware/display/text.hpp"
#include "firmware/startup/startup.hpp"
#include "sim/board/runner.hpp"
#include "sim/core/stop_request.hpp"
#include "tools/lib/command_line/option_value.hpp"
#include "tools/lib/command_line/output_paths.hpp"
#include "tools/lib/command_line/stop_on_signals.hpp"
#include "tools/lib/pictures/picture_scale.hpp"
#include "tools/lib/pictures/png_writer.hpp"
#include "tools/opterm-sim/firmware_step.hpp"
#include "tools/opterm-sim/panel_size.hpp"

namespace opterm_sim {

namespace {

constexpr char kFirstPrintable = 0x20;
constexpr char kLastPrintable = 0x7E;
// Far beyond the start-up's own waits: the start-up returns long before.
constexpr double kStartUpDeadlineSeconds = 3600.0;

struct TextOptions {
    std::string text;
    std::uint32_t x = 4;
    std::uint32_t y = 103;
    int colour = 3;
    int font = 1;
    std::string png = command_line::default_output("opterm-sim", "text.png");
    int scale = 1;
};

// A decimal count from 0 to `max`, as every count of the tools is written.
std::optional<std::uint32_t> parse_number(std::string_view text, std::uint32_t max) {
    const auto value = command_line::parse_count(text, 0, max);
    return value ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*value)) : std::nullopt;
}

bool parse_position(const std::string& text, TextOptions& options, std::string& error) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) {
        error = "--at wants X,Y (two numbers with a comma between), not '" + text + "'";
        return false;
    }
    const std::string_view whole(text);
    const auto x = parse_number(whole.substr(0, comma), UINT32_MAX);
    const auto y = parse_number(whole.substr(comma + 1), UINT32_MAX);
    if (!x || !y) {
        error = "--at wants X,Y as two whole numbers, not '" + text + "'";
        return false;
    }
    if (*x >= kPanelWidth || *y >= kPanelHeight) {
        error = "--at " + text + " lies outside the 240 x 320 panel (x 0..239, y 0..319)";
        return false;
    }
    options.x = *x;
    options.y = *y;
    return true;
}

bool parse_choice(const std::string& option, const std::string& text, int last, int& into,
                  std::string& error) {
    const auto value = parse_number(text, static_cast<std::uint32_t>(last));
    if (!value || *value < 1) {
        error =
            option + " wants a number from 1 to " + std::to_string(last) + ", not '" + text + "'";
        return false;
    }
    into = static_cast<int>(*value);
    return true;
}

std::string hex_byte(unsigned char byte) {
    const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[byte >> 4] + digits[byte & 0x0F];
}

// The text must be drawable as given: printable characters only, and the whole line on the panel.
bool check_text(const TextOptions& options, std::string& error) {
    const std::size_t bad = first_unprintable(options.text);
    if (bad != std::string::npos) {
        error = "character " + hex_byte(static_cast<unsigned char>(options.text[bad])) +
                " at position " + std::to_string(bad + 1) +
                " has no glyph: the fonts hold 0x20 (space) to 0x7E (~) only";
        return false;
    }
    const std::uint32_t width = text_width(options.text, options.font);
    const std::uint32_t height = cell_height(options.font);
    if (options.x + width > kPanelWidth) {
        error = "the text is " + std::to_string(width) + " pixels wide in font " +
                std::to_string(options.font) + ": from x = " + std::to_string(options.x) +
                " it would reach x = " + std::to_string(options.x + width - 1) +
                ", past the panel's last column 239";
        return false;
    }
    if (options.y + height > kPanelHeight) {
        error = "font " + std::to_string(options.font) + " is " + std::to_string(height) +
                " rows high: from y = " + std::to_string(options.y) +
                " the text would reach y = " + std::to_string(options.y + height - 1) +
                ", past the panel's last row 319";
        return false;
    }
    return true;
}

std::optional<TextOptions> parse_text(const command_line::Args& args, std::string& error) {
    TextOptions options;
    bool have_text = false;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool is_option = !options_ended && arg.size() > 2 && arg.compare(0, 2, "--") == 0;
        if (!options_ended && arg == "--") {
            options_ended = true;
            continue;
        }
        if (!is_option) {
            if (have_text) {
                error = "one TEXT only; put a text with spaces in quotes ('" + options.text +
                        "' and '" + arg + "' given)";
                return std::nullopt;
            }
            options.text = arg;
            have_text = true;
            continue;
        }
        if (arg != "--at" && arg != "--colour" && arg != "--font" && arg != "--png" &&
            arg != "--scale") {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        }
        std::string value;
        if (i + 1 < args.size() && args[i + 1].empty()) {
            ++i;  // an empty value: each option below says what it wants instead
        } else if (!command_line::take_option_value(args, i, "a value", value, error)) {
            return std::nullopt;
        }
        if (arg == "--at") {
            if (!parse_position(value, options, error)) {
                return std::nullopt;
            }
        } else if (arg == "--colour") {
            if (!parse_choice(arg, value, 5, options.colour, error)) {
                return std::nullopt;
            }
        } else if (arg == "--font") {
            if (!parse_choice(arg, value, 3, options.font, error)) {
                return std::nullopt;
            }
        } else if (arg == "--scale") {
            const auto scale = pictures::parse_scale(value);
            if (!scale) {
                error = pictures::scale_refusal(value);
                return std::nullopt;
            }
            options.scale = *scale;
        } else if (value.empty()) {
            error = "option --png needs a file name";
            return std::nullopt;
        } else {
            options.png = value;
        }
    }
    if (!have_text) {
        error = "no TEXT given";
        return std::nullopt;
    }
    if (!check_text(options, error)) {
        return std::nullopt;
    }
    return options;
}

struct FontTables {
    const std::int32_t* table;
    const std::uint8_t* records;
};

FontTables tables_of(int font) {
    switch (font) {
        case 1:
            return {g_sFontWithoutbold14, g_pucWithoutbold14Data};
        case 2:
            return {g_sFontFoobar118b, g_pucFoobar118bData};
        default:
            return {g_sFontFoobar140b, g_pucFoobar140bData};
    }
}

void reset_and_start_up() {
    zero_firmware_ram();
    start_up();
}

}  // namespace

std::size_t first_unprintable(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] < kFirstPrintable || text[i] > kLastPrintable) {
            return i;
        }
    }
    return std::string_view::npos;
}

std::uint32_t text_width(std::string_view text, int font) {
    const FontTables font_tables = tables_of(font);
    std::uint32_t width = 0;
    for (const char character : text) {
        // Word c - 28 of the table holds the offset of the record of c; its second byte is W.
        const auto record = static_cast<std::size_t>(font_tables.table[character - 28]);
        width += font_tables.records[record + 1];
    }
    return width;
}

std::uint32_t cell_height(int font) {
    return static_cast<std::uint32_t>(tables_of(font).table[2]);
}

bool start_up_firmware(sim::Board& board, std::ostream& err) {
    return run_firmware_step(board, "the start-up", kStartUpDeadlineSeconds, reset_and_start_up,
                             err);
}

bool fill_background(sim::Board& board, std::ostream& err) {
    return run_firmware_step(board, "background_colour()", kStartUpDeadlineSeconds,
                             background_colour, err);
}

bool write_string(sim::Board& board, const std::string& text, std::uint32_t x, std::uint32_t y,
                  int colour, int font, std::ostream& err) {
    return run_firmware_step(
        board, "TFT_STRING_WRITE()", kStartUpDeadlineSeconds,
        [&text, x, y, colour, font] {
            string = reinterpret_cast<const unsigned char*>(text.c_str());
            TFT_STRING_WRITE(x, y, static_cast<unsigned char>(colour),
                             static_cast<unsigned char>(font));
        },
        err);
}

command_line::ExitStatus run_text(const command_line::Args& args, std::ostream& out,
                                  std::ostream& err) {
    std::string error;
    const auto options = parse_text(args, error);
    if (!options) {
        return command_line::fail(err, "opterm-sim text", error,
                                  command_line::ExitStatus::BadArguments);
    }
    if (const std::string why = command_line::output_file_problem(options->png); !why.empty()) {
        return command_line::fail(err, "opterm-sim text", "--png: " + why,
                                  command_line::ExitStatus::Failed);
    }

    // For the whole command, the picture included: Ctrl-C during the firmware's steps ends them
    // (exit 130), one while the picture is written lets it finish whole.
    const command_line::StopOnSignals stop_on_signals;
    auto board = std::make_unique<sim::Board>();
    if (!start_up_firmware(*board, err) || !fill_background(*board, err) ||
        !write_string(*board, options->text, options->x, options->y, options->colour, options->font,
                      err)) {
        return sim::stop_requested() ? command_line::ExitStatus::Interrupted
                                     : command_line::ExitStatus::FirmwareStopped;
    }

    if (!pictures::write_scaled_png(options->png, sim::DisplayController::kWidth,
                                    sim::DisplayController::kHeight, board->display.panel_rgb(),
                                    options->scale, &error)) {
        return command_line::fail(err, "opterm-sim", "cannot write the panel picture: " + error,
                                  command_line::ExitStatus::Failed);
    }
    const std::uint32_t width = text_width(options->text, options->font);
    const std::uint32_t height = cell_height(options->font);
    out << "\"" << options->text << "\" in font " << options->font << ", colour " << options->colour
        << ", at (" << options->x << ", " << options->y << "): " << width << " x " << height
        << " pixels";
    if (width > 0) {
        out << ", x " << options->x << ".." << options->x + width - 1 << ", y " << options->y
            << ".." << options->y + height - 1;
    }
    out << "\npanel picture: " << options->png << "\n";
    return stop_on_signals.after_signal(command_line::ExitStatus::Success, err, "opterm-sim text");
}

}  // namespace opterm_sim
