#include "tools/lib/run_sequence/screen_pictures.hpp"

#include <cstdio>
#include <ostream>
#include <utility>

#include "sim/board/board.hpp"
#include "tools/lib/board_setup/fault_options.hpp"
#include "tools/lib/command_line/number_text.hpp"
#include "tools/lib/command_line/option_value.hpp"
#include "tools/lib/command_line/output_paths.hpp"
#include "tools/lib/pictures/contact_sheet.hpp"
#include "tools/lib/pictures/picture_scale.hpp"

namespace run_sequence {

namespace {

constexpr int kPanelWidth = sim::DisplayController::kWidth;
constexpr int kPanelHeight = sim::DisplayController::kHeight;

std::string padded(std::uint64_t value, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%*llu", width, static_cast<unsigned long long>(value));
    return text;
}

void print_figures(std::ostream& out, const ScreenShot& shot) {
    const run_outputs::DrawingFigures& f = shot.figures;
    out << "screen " << padded(static_cast<std::uint64_t>(shot.number), 2) << ": "
        << padded(f.rectangles, 5) << " rectangles (" << padded(f.plain_rectangles, 4) << " plain, "
        << padded(f.rectangles - f.plain_rectangles, 5) << " glyph cells and images), "
        << padded(f.pixels, 7) << " pixels written, "
        << command_line::fixed(sim::Clock::seconds(f.cycles), 3) << " s simulated ("
        << command_line::fixed(sim::Clock::seconds(f.cycles - f.wait_cycles), 3) << " s drawing, "
        << command_line::fixed(sim::Clock::seconds(f.wait_cycles), 3) << " s waiting)\n";
}

command_line::ExitStatus write_picture(const std::string& path, int width, int height,
                                       const std::vector<std::uint8_t>& rgb, int scale,
                                       std::string_view program, std::ostream& err) {
    std::string error;
    if (!pictures::write_scaled_png(path, width, height, rgb, scale, &error)) {
        return command_line::fail(err, program, "cannot write " + path + ": " + error,
                                  command_line::ExitStatus::Failed);
    }
    return command_line::ExitStatus::Success;
}

std::optional<int> parse_screen_number(const std::string& text) {
    if (text.empty() || text.size() > 2) {
        return std::nullopt;
    }
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        number = number * 10 + (c - '0');
    }
    if (number < 1 || number > kScreenCount) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

std::string screen_picture_name(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "screen-%02d.png", number);
    return name;
}

namespace {

// --scale N at args[i]: true with `scale` set, else false with the reason in `error`.
bool take_scale(const command_line::Args& args, std::size_t& i, int& scale, std::string& error) {
    std::string text;
    if (!command_line::take_option_value(args, i, "a value", text, error)) {
        return false;
    }
    const auto value = pictures::parse_scale(text);
    if (!value) {
        error = pictures::scale_refusal(text);
        return false;
    }
    scale = *value;
    return true;
}

// --vcd FILE or one of the trace options at args[i], taken with its value; false with the reason
// in `error` for a bad value or an argument that is none of them.
bool take_screens_trace_option(const command_line::Args& args, std::size_t& i,
                               tracing::TraceRequest& trace, std::string& error) {
    if (args[i] == "--vcd") {
        std::string file;
        if (!command_line::take_option_value(args, i, "a file name", file, error)) {
            return false;
        }
        if (file.empty()) {
            error = "option --vcd needs a file name";
            return false;
        }
        trace.vcd = file;
        return true;
    }
    bool matched = false;
    if (!tracing::take_trace_option(args, i, trace.choice, matched, error)) {
        return false;
    }
    if (!matched) {
        error = "unknown argument '" + args[i] + "'";
    }
    return matched;
}

}  // namespace

std::optional<ScreensArguments> parse_screens_arguments(const command_line::Args& args,
                                                        std::string_view program,
                                                        std::string& error) {
    ScreensArguments arguments{
        command_line::default_output(program, "screens"), 1, {}, {}, {}, {}, false, {}};
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string refusal;
        if (args[i] == "--strict-registers") {
            arguments.strict_registers = true;
            continue;
        }
        if (const command_line::OptionTaken taken =
                recording::take_recording_option(args, i, arguments.recording, refusal);
            taken != command_line::OptionTaken::NotMine) {
            if (taken == command_line::OptionTaken::Refused) {
                error = refusal;
                return std::nullopt;
            }
        } else if (const command_line::OptionTaken fault =
                       board_setup::take_fault_option(args, i, arguments.faults, refusal);
                   fault != command_line::OptionTaken::NotMine) {
            if (fault == command_line::OptionTaken::Refused) {
                error = refusal;
                return std::nullopt;
            }
            if (arguments.faults.back().kind == sim::FaultKind::PowerCut) {
                error =
                    "--fault power-cut ends a run or a call; screens draws every screen to its end";
                return std::nullopt;
            }
        } else if (const command_line::OptionTaken live =
                       run_options::take_live_option(args, i, arguments.live, refusal);
                   live != command_line::OptionTaken::NotMine) {
            if (live == command_line::OptionTaken::Refused) {
                error = refusal;
                return std::nullopt;
            }
        } else if (args[i] == "--compare") {
            arguments.compare.dir.emplace();
            if (!command_line::take_option_value(args, i, "a folder", *arguments.compare.dir,
                                                 error)) {
                return std::nullopt;
            }
        } else if (args[i] == "--update") {
            arguments.compare.update = true;
        } else if (args[i] == "--out") {
            if (!command_line::take_option_value(args, i, "a value", arguments.dir, error)) {
                return std::nullopt;
            }
        } else if (args[i] == "--scale") {
            if (!take_scale(args, i, arguments.scale, error)) {
                return std::nullopt;
            }
        } else if (!take_screens_trace_option(args, i, arguments.trace, error)) {
            return std::nullopt;
        }
    }
    for (const std::string& refusal :
         {recording::recording_refusal(arguments.recording),
          run_options::live_refusal(arguments.live), compare_problem(arguments.compare)}) {
        if (!refusal.empty()) {
            error = refusal;
            return std::nullopt;
        }
    }
    if (const std::string problem =
            tracing::trace_choice_problem(arguments.trace.choice, arguments.trace.vcd);
        !problem.empty()) {
        error = problem;
        return std::nullopt;
    }
    return arguments;
}

std::optional<ScreenArguments> parse_screen_arguments(const command_line::Args& args,
                                                      std::string_view program,
                                                      std::string& error) {
    std::optional<int> number;
    ScreenArguments arguments;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--png") {
            if (!command_line::take_option_value(args, i, "a value", arguments.png, error)) {
                return std::nullopt;
            }
        } else if (args[i] == "--scale") {
            if (!take_scale(args, i, arguments.scale, error)) {
                return std::nullopt;
            }
        } else if (!number) {
            number = parse_screen_number(args[i]);
            if (!number) {
                error = "the screen number is 1 to " + std::to_string(kScreenCount) + ", not '" +
                        args[i] + "'";
                return std::nullopt;
            }
        } else {
            error = "unknown argument '" + args[i] + "'";
            return std::nullopt;
        }
    }
    if (!number) {
        error = "which screen? give a number from 1 to " + std::to_string(kScreenCount);
        return std::nullopt;
    }
    arguments.number = *number;
    if (arguments.png.empty()) {
        arguments.png =
            command_line::default_output(program, "screens/" + screen_picture_name(*number));
    }
    return arguments;
}

command_line::ExitStatus check_screens_output(const ScreensArguments& arguments,
                                              std::string_view program, std::ostream& err) {
    const std::string who = std::string(program) + " screens";
    if (const std::string why = command_line::output_folder_problem(arguments.dir); !why.empty()) {
        return command_line::fail(err, who, "--out: " + why, command_line::ExitStatus::Failed);
    }
    if (const std::string why = recording::recording_output_problem(arguments.recording);
        !why.empty()) {
        return command_line::fail(err, who, why, command_line::ExitStatus::Failed);
    }
    if (arguments.trace.vcd) {
        if (const std::string why = command_line::output_file_problem(*arguments.trace.vcd);
            !why.empty()) {
            return command_line::fail(err, who, "--vcd: " + why, command_line::ExitStatus::Failed);
        }
    }
    if (const std::string why = tracing::gtkw_output_problem(arguments.trace.choice);
        !why.empty()) {
        return command_line::fail(err, who, why, command_line::ExitStatus::Failed);
    }
    return command_line::ExitStatus::Success;
}

command_line::ExitStatus check_screen_output(const ScreenArguments& arguments,
                                             std::string_view program, std::ostream& err) {
    if (const std::string why = command_line::output_file_problem(arguments.png); !why.empty()) {
        return command_line::fail(err, std::string(program) + " screen", "--png: " + why,
                                  command_line::ExitStatus::Failed);
    }
    return command_line::ExitStatus::Success;
}

void report_screens_unfinished(std::ostream& err, std::string_view program) {
    command_line::write_error(err, program,
                              "the screens did not finish within " +
                                  command_line::fixed(kScreensDeadlineSeconds, 0) +
                                  " s of simulated time");
}

command_line::ExitStatus write_screens(std::vector<ScreenShot> shots,
                                       const ScreensArguments& arguments, std::string_view program,
                                       std::ostream& out, std::ostream& err) {
    const std::string& dir = arguments.dir;
    std::vector<pictures::Picture> pictures;
    std::uint64_t total_cycles = 0;
    for (ScreenShot& shot : shots) {
        print_figures(out, shot);
        total_cycles += shot.figures.cycles;
        if (const command_line::ExitStatus status =
                write_picture(dir + "/" + screen_picture_name(shot.number), kPanelWidth,
                              kPanelHeight, shot.panel, arguments.scale, program, err);
            status != command_line::ExitStatus::Success) {
            return status;
        }
        pictures.push_back({shot.number, std::move(shot.panel)});
    }
    const pictures::ContactSheet sheet =
        pictures::make_contact_sheet(pictures, kPanelWidth, kPanelHeight);
    const std::string sheet_path = dir + "/contact-sheet.png";
    if (const command_line::ExitStatus status = write_picture(
            sheet_path, sheet.width, sheet.height, sheet.rgb, arguments.scale, program, err);
        status != command_line::ExitStatus::Success) {
        return status;
    }
    if (arguments.compare.dir) {
        out << "pictures: " << dir << "/screen-01.png .. " << screen_picture_name(kScreenCount)
            << ", " << sheet_path << "\n";
        return compare_screens(pictures, arguments.compare, dir, program, out, err);
    }
    out << shots.size() << " screens drawn in "
        << command_line::fixed(sim::Clock::seconds(total_cycles), 3)
        << " s simulated; rectangles counted on the display bus\n"
        << "pictures: " << dir << "/screen-01.png .. " << screen_picture_name(kScreenCount) << ", "
        << sheet_path << "\n";
    return command_line::ExitStatus::Success;
}

command_line::ExitStatus write_screen(const ScreenShot& shot, const ScreenArguments& arguments,
                                      std::string_view program, std::ostream& out,
                                      std::ostream& err) {
    print_figures(out, shot);
    if (const command_line::ExitStatus status = write_picture(
            arguments.png, kPanelWidth, kPanelHeight, shot.panel, arguments.scale, program, err);
        status != command_line::ExitStatus::Success) {
        return status;
    }
    out << "panel picture: " << arguments.png << "\n";
    return command_line::ExitStatus::Success;
}

}  // namespace run_sequence
