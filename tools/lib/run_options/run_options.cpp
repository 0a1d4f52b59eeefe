#include "tools/lib/run_options/run_options.hpp"

#include <filesystem>
#include <system_error>

#include "tools/lib/board_setup/fault_options.hpp"
#include "tools/lib/board_setup/memory_images.hpp"
#include "tools/lib/command_line/option_value.hpp"
#include "tools/lib/command_line/output_paths.hpp"
#include "tools/lib/pictures/picture_scale.hpp"

namespace run_options {

std::optional<double> parse_seconds(const std::string& text) {
    // Above zero, up to a simulated day.
    const auto seconds = command_line::parse_number_within(text, 0.0, 86400.0);
    if (!seconds || *seconds <= 0.0) {
        return std::nullopt;
    }
    return seconds;
}

std::optional<RunOptions> parse_run(const std::vector<std::string>& args, std::string& error) {
    RunOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string taken;
        auto value = [&]() -> const std::string* {
            // A value is never empty: the options below that name files say so themselves.
            if (i + 1 < args.size() && args[i + 1].empty()) {
                return &args[++i];
            }
            return command_line::take_option_value(args, i, "a value", taken, error) ? &taken
                                                                                     : nullptr;
        };
        if (const command_line::OptionTaken recording =
                recording::take_recording_option(args, i, options.recording, error);
            recording != command_line::OptionTaken::NotMine) {
            if (recording == command_line::OptionTaken::Refused) {
                return std::nullopt;
            }
        } else if (const command_line::OptionTaken fault =
                       board_setup::take_fault_option(args, i, options.faults, error);
                   fault != command_line::OptionTaken::NotMine) {
            if (fault == command_line::OptionTaken::Refused) {
                return std::nullopt;
            }
        } else if (const command_line::OptionTaken live =
                       take_live_option(args, i, options.live, error);
                   live != command_line::OptionTaken::NotMine) {
            if (live == command_line::OptionTaken::Refused) {
                return std::nullopt;
            }
        } else if (arg == "--seconds") {
            const std::string* text = value();
            if (text == nullptr) {
                return std::nullopt;
            }
            const auto seconds = parse_seconds(*text);
            if (!seconds) {
                error = "--seconds wants a number of seconds above 0 and at most 86400, not '" +
                        *text + "'";
                return std::nullopt;
            }
            options.seconds = *seconds;
        } else if (arg == "--progress") {
            options.progress = true;
        } else if (arg == "--image-snapshot") {
            options.image_snapshot = true;
        } else if (arg == "--wait-for-images") {
            options.wait_for_images = true;
        } else if (arg == "--strict-registers") {
            options.strict_registers = true;
        } else if (arg == "--scale") {
            const std::string* text = value();
            if (text == nullptr) {
                return std::nullopt;
            }
            const auto scale = pictures::parse_scale(*text);
            if (!scale) {
                error = pictures::scale_refusal(*text);
                return std::nullopt;
            }
            options.scale = *scale;
        } else if (arg == "--uart-in") {
            const std::string* text = value();
            if (text == nullptr) {
                return std::nullopt;
            }
            if (text->empty()) {
                error = "option --uart-in needs a file name, or - for standard input";
                return std::nullopt;
            }
            options.uart_in = *text;
        } else if (arg == "--png" || arg == "--vcd" || arg == "--fram-image" ||
                   arg == "--flash-image" || arg == "--record" || arg == "--replay") {
            const std::string* text = value();
            if (text == nullptr) {
                return std::nullopt;
            }
            if (text->empty()) {
                error = "option " + arg + " needs a file name";
                return std::nullopt;
            }
            if (arg == "--png") {
                options.png = *text;
            } else {
                (arg == "--vcd"          ? options.vcd
                 : arg == "--fram-image" ? options.fram_image
                 : arg == "--record"     ? options.record
                 : arg == "--replay"     ? options.replay
                                         : options.flash_image) = *text;
            }
        } else {
            bool matched = false;
            if (!tracing::take_trace_option(args, i, options.trace, matched, error)) {
                return std::nullopt;
            }
            if (!matched) {
                error = "unknown argument '" + arg + "'";
                return std::nullopt;
            }
        }
    }
    error = tracing::trace_choice_problem(options.trace, options.vcd);
    if (error.empty() && options.trace.from && *options.trace.from >= options.seconds) {
        error = "--trace-from lies at or after the end of the run (--seconds)";
    }
    if (error.empty()) {
        error = recording::recording_refusal(options.recording);
    }
    if (error.empty()) {
        error = live_refusal(options.live);
    }
    if (error.empty()) {
        error = board_setup::fault_plan_refusal(options.faults, options.seconds);
    }
    if (error.empty() && options.replay && (options.record || options.uart_in)) {
        error = options.record ? "--record and --replay do not go together"
                               : "--replay gives UART0 the recorded bytes: no --uart-in with it";
    }
    if (!error.empty()) {
        return std::nullopt;
    }
    return options;
}

command_line::PathRefusal prepare_run_outputs(RunOptions& options, std::string_view program,
                                              command_line::CommandPaths paths) {
    if (options.png.empty()) {
        options.png = command_line::default_output(program, "panel.png");
    }
    board_setup::add_image_paths({options.fram_image, options.flash_image}, paths);
    if (options.uart_in) {
        paths.read("--uart-in", *options.uart_in);
    }
    if (options.replay) {
        paths.read("--replay", *options.replay);
    }
    if (options.record) {
        paths.written("--record", *options.record);
    }
    paths.written("--png", options.png);
    tracing::add_trace_paths(options.vcd, options.trace, paths);
    recording::add_recording_paths(options.recording, paths);
    return paths.refusal();
}

}  // namespace run_options
