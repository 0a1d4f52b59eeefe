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
        // The writer's message names the picture.
        return command_line::fail(err, program, error, command_line::ExitStatus::Failed);
    }
    return command_line::ExitStatus::Success;
}

std::optional<int> parse_screen_number(const std::string& text) {
    const auto number = command_line::parse_count(text, 1, kScreenCount);
    return number ? std::optional<int>(static_cast<int>(*number)) : std::nullopt;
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

// --fault NAME[@S] at args[i], as board_setup::take_fault_option takes it, a power cut refused:
// the screens commands draw every screen to its end.
command_line::OptionTaken take_screens_fault(const command_line::Args& args, std::size_t& i,
                                             sim::FaultPlan& faults, std::string& error) {
    const command_line::OptionTaken taken = board_setup::take_fault_option(args, i, faults, error);
    if (taken == command_line::OptionTaken::Taken &&
        faults.back().kind == sim::FaultKind::PowerCut) {
        error = "--fault power-cut ends a run or a call; screens draws every screen to its end";
        return command_line::OptionTaken::Refused;
    }
    return taken;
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
                       take_screens_fault(args, i, arguments.faults, refusal);
                   fault != command_line::OptionTaken::NotMine) {
            if (fault == command_line::OptionTaken::Refused) {
                error = refusal;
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
        // cppcheck-suppress useStlAlgorithm ; returning the refusal reads better than find_if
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
        } else if (args[i] == "--strict-registers") {
            arguments.strict_registers = true;
        } else if (const command_line::OptionTaken fault =
                       take_screens_fault(args, i, arguments.faults, error);
                   fault != command_line::OptionTaken::NotMine) {
            if (fault == command_line::OptionTaken::Refused) {
                return std::nullopt;
            }
        } else if (args[i].starts_with("--")) {
            if (!take_screens_trace_option(args, i, arguments.trace, error)) {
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
    if (error = tracing::trace_choice_problem(arguments.trace.choice, arguments.trace.vcd);
        !error.empty()) {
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
                                              std::string_view program,
                                              command_line::CommandPaths paths, std::ostream& err) {
    std::vector<std::string> pictures;
    for (int number = 1; number <= kScreenCount; ++number) {
        pictures.push_back(screen_picture_name(number));
    }
    pictures.emplace_back(kContactSheetName);
    paths.folder("--out", arguments.dir, std::move(pictures));
    tracing::add_trace_paths(arguments.trace.vcd, arguments.trace.choice, paths);
    recording::add_recording_paths(arguments.recording, paths);
    if (const command_line::PathRefusal refused = paths.refusal()) {
        return command_line::fail(err, std::string(program) + " screens", refused.text,
                                  refused.status);
    }
    return command_line::ExitStatus::Success;
}

command_line::ExitStatus check_screen_output(const ScreenArguments& arguments,
                                             std::string_view program,
                                             command_line::CommandPaths paths, std::ostream& err) {
    paths.written("--png", arguments.png);
    tracing::add_trace_paths(arguments.trace.vcd, arguments.trace.choice, paths);
    if (const command_line::PathRefusal refused = paths.refusal()) {
        return command_line::fail(err, std::string(program) + " screen", refused.text,
                                  refused.status);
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
    // Every picture is written whether or not another failed (each failure one line on `err`).
    command_line::ExitStatus status = command_line::ExitStatus::Success;
    const auto keep_first_failure = [&status](command_line::ExitStatus written) {
        status = status == command_line::ExitStatus::Success ? written : status;
    };
    for (ScreenShot& shot : shots) {
        print_figures(out, shot);
        total_cycles += shot.figures.cycles;
        keep_first_failure(write_picture(dir + "/" + screen_picture_name(shot.number), kPanelWidth,
                                         kPanelHeight, shot.panel, arguments.scale, program, err));
        pictures.push_back({shot.number, std::move(shot.panel)});
    }
    const pictures::ContactSheet sheet =
        pictures::make_contact_sheet(pictures, kPanelWidth, kPanelHeight);
    const std::string sheet_path = dir + "/" + kContactSheetName;
    keep_first_failure(write_picture(sheet_path, sheet.width, sheet.height, sheet.rgb,
                                     arguments.scale, program, err));
    if (arguments.compare.dir) {
        out << "pictures: " << dir << "/screen-01.png .. " << screen_picture_name(kScreenCount)
            << ", " << sheet_path
            << (status == command_line::ExitStatus::Success ? "" : " (not all written)") << "\n";
        keep_first_failure(compare_screens(pictures, arguments.compare, dir, program, out, err));
        return status;
    }
    out << shots.size() << " screens drawn in "
        << command_line::fixed(sim::Clock::seconds(total_cycles), 3)
        << " s simulated; rectangles counted on the display bus\n"
        << "pictures: " << dir << "/screen-01.png .. " << screen_picture_name(kScreenCount) << ", "
        << sheet_path << (status == command_line::ExitStatus::Success ? "" : " (not all written)")
        << "\n";
    return status;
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
