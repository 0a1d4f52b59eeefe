#include "tools/opterm-sim/read_text_command.hpp"

#include <optional>
#include <ostream>
#include <string>

#include "sim/chips/display_controller.hpp"
#include "tools/lib/command_line/exit_status.hpp"
#include "tools/lib/command_line/option_value.hpp"
#include "tools/lib/panel_text/text_lines.hpp"
#include "tools/lib/panel_text/text_reader.hpp"
#include "tools/lib/pictures/png_reader.hpp"

namespace opterm_sim {

command_line::ExitStatus read_text_command(const command_line::Args& args, std::ostream& out,
                                           std::ostream& err) {
    constexpr const char* kWho = "opterm-sim read-text";
    std::optional<std::string> picture_path;
    std::optional<std::string> region_text;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--region") {
            std::string value;
            std::string error;
            if (!command_line::take_option_value(args, i, "X,Y,W,H", value, error)) {
                return command_line::fail(err, kWho, error, command_line::ExitStatus::BadArguments);
            }
            region_text = value;
        } else if (args[i].starts_with("--")) {
            return command_line::fail(err, kWho, "unknown option " + args[i],
                                      command_line::ExitStatus::BadArguments);
        } else if (picture_path) {
            return command_line::fail(err, kWho, "one picture only, not also " + args[i],
                                      command_line::ExitStatus::BadArguments);
        } else {
            picture_path = args[i];
        }
    }
    if (!picture_path) {
        return command_line::fail(err, kWho, "name the picture (read-text PNG)",
                                  command_line::ExitStatus::BadArguments);
    }
    std::string error;
    auto read = pictures::read_png(*picture_path, error);
    if (!read) {
        return command_line::fail(err, kWho, error, command_line::ExitStatus::Failed);
    }
    const pictures::RgbPicture picture = pictures::unscaled(
        std::move(*read), sim::DisplayController::kWidth, sim::DisplayController::kHeight);
    const panel_text::Picture view{picture.width, picture.height, picture.rgb};
    if (region_text) {
        const auto region =
            panel_text::parse_region(*region_text, picture.width, picture.height, error);
        if (!region) {
            return command_line::fail(err, kWho, error, command_line::ExitStatus::BadArguments);
        }
        if (const auto run = panel_text::read_text(view, *region)) {
            out << panel_text::run_line(*run) << '\n';
        }
        return command_line::ExitStatus::Success;
    }
    for (const panel_text::TextRun& run : panel_text::read_all_text(view)) {
        out << panel_text::run_line(run) << '\n';
    }
    return command_line::ExitStatus::Success;
}

}  // namespace opterm_sim
