// The command lines of opterm-sim and opterm-emu on any argument vector (the first byte picks the
// parser, the rest split into words): the options of `run`, of `screens` and `screen`, and the
// command table with its grammar of options. A refusal is one line; an accepted line holds only
// values the options allow, and written out again parses to the same; the command table hands a
// command exactly its words, each --opt=value as two.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "fuzz/byte_reader.hpp"
#include "fuzz/fuzz_check.hpp"
#include "tools/lib/command_line/command_table.hpp"
#include "tools/lib/command_line/option_grammar.hpp"
#include "tools/lib/run_options/run_options.hpp"
#include "tools/lib/run_sequence/screen_pictures.hpp"

namespace {

constexpr int kScreens = 17;

void check_one_line(const std::string& error, const std::string& prefix) {
    fuzz::check(!error.empty(), "a refusal says why");
    fuzz::check(error.rfind(prefix, 0) == 0, "a refusal starts with the program and command");
    fuzz::check(error.find('\n') == error.size() - 1 || error.find('\n') == std::string::npos,
                "a refusal is one line");
}

bool is_value(const std::string& text) {
    return !text.empty() && text.rfind("--", 0) != 0;
}

command_line::Args run_words(const run_options::RunOptions& o) {
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%.17g", o.seconds);
    command_line::Args words{"--seconds", seconds, "--scale", std::to_string(o.scale)};
    if (!o.png.empty()) {
        words.insert(words.end(), {"--png", o.png});
    }
    for (const auto& [name, value] : {std::pair{"--vcd", o.vcd},
                                      {"--fram-image", o.fram_image},
                                      {"--flash-image", o.flash_image},
                                      {"--uart-in", o.uart_in}}) {
        if (value) {
            words.insert(words.end(), {name, *value});
        }
    }
    if (o.image_snapshot) {
        words.emplace_back("--image-snapshot");
    }
    if (o.progress) {
        words.emplace_back("--progress");
    }
    if (o.live.window) {
        words.emplace_back("--window");
    }
    if (o.live.hold) {
        words.emplace_back("--hold");
    }
    if (o.live.speed) {
        char speed[64];
        std::snprintf(speed, sizeof speed, "%.17g", *o.live.speed);
        words.insert(words.end(), {"--speed", speed});
    }
    return words;
}

void fuzz_run(const command_line::Args& words) {
    std::string error;
    const auto options = run_options::parse_run(words, error);
    if (!options) {
        check_one_line(error + "\n", "");
        return;
    }
    fuzz::check(
        std::isfinite(options->seconds) && options->seconds > 0 && options->seconds <= 86400,
        "seconds are above 0 and at most a day");
    fuzz::check(options->scale >= 1 && options->scale <= 8, "the scale is 1..8");
    for (const auto& value :
         {options->vcd, options->fram_image, options->flash_image, options->uart_in}) {
        fuzz::check(!value || is_value(*value), "a file name is never empty nor an option");
    }
    fuzz::check(options->png.empty() || is_value(options->png), "the picture's name is a value");
    fuzz::check(
        !options->live.speed || (std::isfinite(*options->live.speed) &&
                                 *options->live.speed >= run_options::LiveOptions::kMinSpeed &&
                                 *options->live.speed <= run_options::LiveOptions::kMaxSpeed),
        "the speed is a number from 0.01 to 1000");
    fuzz::check(!options->live.hold || options->live.window, "--hold comes with --window");
    std::string again_error;
    const auto again = run_options::parse_run(run_words(*options), again_error);
    fuzz::check(
        again && again->seconds == options->seconds && again->scale == options->scale &&
            again->png == options->png && again->vcd == options->vcd &&
            again->fram_image == options->fram_image &&
            again->flash_image == options->flash_image && again->uart_in == options->uart_in &&
            again->image_snapshot == options->image_snapshot &&
            again->progress == options->progress && again->live.window == options->live.window &&
            again->live.hold == options->live.hold && again->live.speed == options->live.speed,
        "the accepted run options written out parse to the same");
}

void fuzz_screens(const command_line::Args& words) {
    std::string error;
    const auto arguments = run_sequence::parse_screens_arguments(words, "opterm-sim", error);
    if (!arguments) {
        check_one_line(error + "\n", "");
        return;
    }
    fuzz::check(is_value(arguments->dir), "the folder is a value");
    fuzz::check(arguments->scale >= 1 && arguments->scale <= 8, "the scale is 1..8");
    std::string again_error;
    const auto again = run_sequence::parse_screens_arguments(
        {"--out", arguments->dir, "--scale", std::to_string(arguments->scale)}, "opterm-sim",
        again_error);
    fuzz::check(again && again->dir == arguments->dir && again->scale == arguments->scale,
                "the accepted screens options written out parse to the same");
}

void fuzz_screen(const command_line::Args& words) {
    std::string error;
    const auto arguments = run_sequence::parse_screen_arguments(words, "opterm-emu", error);
    if (!arguments) {
        check_one_line(error + "\n", "");
        return;
    }
    fuzz::check(arguments->number >= 1 && arguments->number <= kScreens, "the screen is 1..17");
    fuzz::check(is_value(arguments->png), "the picture's name is a value");
    fuzz::check(arguments->scale >= 1 && arguments->scale <= 8, "the scale is 1..8");
    std::string again_error;
    const auto again = run_sequence::parse_screen_arguments(
        {std::to_string(arguments->number), "--png", arguments->png, "--scale",
         std::to_string(arguments->scale)},
        "opterm-emu", again_error);
    fuzz::check(again && again->number == arguments->number && again->png == arguments->png &&
                    again->scale == arguments->scale,
                "the accepted screen options written out parse to the same");
}

// Two commands that only note what they were given, and end with a status that the table itself
// never returns.
command_line::Args given;
int commands_run = 0;
command_line::ExitStatus note(const command_line::Args& args, std::ostream&, std::ostream&) {
    given = args;
    ++commands_run;
    return command_line::ExitStatus::FirmwareStopped;
}
constexpr command_line::OptionRule kRunRules[] = {
    {"--seconds", command_line::OptionForm::Value},
    {"--window", command_line::OptionForm::Flag},
    {"--png", command_line::OptionForm::File},
    {"--uart-in", command_line::OptionForm::Stream},
    {"--fault", command_line::OptionForm::Value, true},
};
constexpr command_line::Command kCommands[] = {
    {"run", "run [--seconds S]", "runs\nfor a while", note, kRunRules},
    {"call", "call OP [ARG...]", "calls an operation", note, {}},
};

// The words as the grammar of options hands them on: "--opt=value" split in two.
command_line::Args split_at_equals(const command_line::Args& words) {
    command_line::Args split;
    for (const std::string& word : words) {
        const std::size_t equals = word.find('=');
        if (word.starts_with("--") && equals != std::string::npos) {
            split.push_back(word.substr(0, equals));
            split.push_back(word.substr(equals + 1));
        } else {
            split.push_back(word);
        }
    }
    return split;
}

void fuzz_command_table(const command_line::Args& words) {
    std::ostringstream out;
    std::ostringstream err;
    commands_run = 0;
    const command_line::ExitStatus status =
        command_line::run_command_table("opterm-sim", kCommands, words, out, err);
    if (commands_run == 1) {
        fuzz::check(status == command_line::ExitStatus::FirmwareStopped,
                    "a command's status is the program's");
        fuzz::check(given == split_at_equals(command_line::Args(words.begin() + 1, words.end())),
                    "a command gets the words after its name, each --opt=value as two");
        fuzz::check(words.front() == "run" || words.front() == "call", "only a named command runs");
        return;
    }
    fuzz::check(commands_run == 0, "at most one command runs");
    fuzz::check(status == command_line::ExitStatus::Success ||
                    status == command_line::ExitStatus::BadArguments,
                "the table itself ends with Success or BadArguments");
    if (status == command_line::ExitStatus::BadArguments) {
        fuzz::check(out.str().empty(), "a refusal prints no usage");
        // The table's own refusals name the program; the grammar's, the command too.
        const bool by_grammar =
            !words.empty() && (words.front() == "run" || words.front() == "call");
        check_one_line(err.str(),
                       by_grammar ? "opterm-sim " + words.front() + ": " : "opterm-sim: ");
    } else {
        fuzz::check(err.str().empty() && !out.str().empty(), "help is printed on the output");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ByteReader in(data, size);
    const std::uint8_t parser = in.byte();
    const command_line::Args words = fuzz::split_words(in.rest());
    switch (parser % 4) {
        case 0:
            fuzz_run(words);
            break;
        case 1:
            fuzz_screens(words);
            break;
        case 2:
            fuzz_screen(words);
            break;
        default:
            fuzz_command_table(words);
            break;
    }
    return 0;
}
