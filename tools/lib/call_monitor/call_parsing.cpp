#include "tools/lib/call_monitor/call_parsing.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <sstream>
#include <string_view>
#include <utility>

#include "tools/lib/board_setup/fault_options.hpp"
#include "tools/lib/call_monitor/call_session.hpp"
#include "tools/lib/command_line/nearest_name.hpp"
#include "tools/lib/command_line/option_value.hpp"
#include "tools/lib/operation_table/operation_table.hpp"
#include "tools/lib/pictures/picture_scale.hpp"

namespace call_monitor {

namespace {

// Splits the words of the operations at commas, each comma a word of its own, so that
// "bcd2bin 0x59, bcd2bin 0x12" and "bcd2bin 0x59 , bcd2bin 0x12" read alike.
std::vector<std::string> split_at_commas(const std::vector<std::string>& words) {
    std::vector<std::string> tokens;
    for (const std::string& word : words) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = word.find(',', start);
            if (comma != start && start < word.size()) {
                tokens.push_back(word.substr(start, comma - start));
            }
            if (comma == std::string::npos) {
                break;
            }
            tokens.emplace_back(",");
            start = comma + 1;
        }
    }
    return tokens;
}

// "unknown operation 'NAME'", with the nearest operation's name when one is near enough.
std::string unknown_operation_text(const std::string& name) {
    std::vector<std::string_view> names;
    for (const operation_table::FirmwareOperation& op : operation_table::firmware_operations()) {
        // cppcheck-suppress useStlAlgorithm ; reads better than transform with a back_inserter
        names.push_back(op.name);
    }
    std::string text = "unknown operation '" + name + "'";
    if (const auto nearest = command_line::nearest_name(name, names)) {
        text += "; did you mean '" + std::string{*nearest} + "'?";
    }
    return text + " (call --list shows all)";
}

// One operation and its arguments; false with a message otherwise.
bool parse_segment(const std::vector<std::string>& segment, OperationCall& call,
                   std::string& error) {
    call.operation = operation_table::find_firmware_operation(segment.front());
    if (call.operation == nullptr) {
        error = unknown_operation_text(segment.front());
        return false;
    }
    const std::string_view name = call.operation->name;
    const std::size_t given = segment.size() - 1;
    if (given != call.operation->arity) {
        error = std::string{name} + " takes " + std::to_string(call.operation->arity) +
                " argument" + (call.operation->arity == 1 ? "" : "s") + ", not " +
                std::to_string(given);
        return false;
    }
    for (std::size_t i = 0; i < given; ++i) {
        const std::string& text = segment[i + 1];
        const auto value = parse_call_number(text);
        if (!value) {
            error = std::string{name} + ": '" + text +
                    "' is not a number (decimal, or hexadecimal with 0x) of at most 32 bits";
            return false;
        }
        if (*value > call.operation->limits[i]) {
            error = std::string{name} + ": argument " + std::to_string(i + 1) + " '" + text +
                    "' is out of range (at most " + hex_text(call.operation->limits[i]) + ")";
            return false;
        }
        call.arguments[i] = *value;
        call.argument_texts.push_back(text);
    }
    return true;
}

// The calls of `words` (operations and arguments, commas between calls) appended to `calls`; false
// with a message otherwise.
bool parse_operations(const std::vector<std::string>& words, std::vector<OperationCall>& calls,
                      std::string& error) {
    std::vector<std::string> segment;
    const std::vector<std::string> tokens = split_at_commas(words);
    for (std::size_t i = 0; i <= tokens.size(); ++i) {
        if (i < tokens.size() && tokens[i] != ",") {
            segment.push_back(tokens[i]);
            continue;
        }
        if (segment.empty()) {
            error = tokens.empty() ? "no operation given" : "an empty call between commas";
            return false;
        }
        OperationCall call;
        if (!parse_segment(segment, call, error)) {
            return false;
        }
        calls.push_back(std::move(call));
        segment.clear();
    }
    return true;
}

}  // namespace

std::optional<std::uint32_t> parse_call_number(const std::string& text) {
    const bool hexadecimal =
        text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const unsigned base = hexadecimal ? 16 : 10;
    const std::string digits = hexadecimal ? text.substr(2) : text;
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (hexadecimal && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a') + 10;
        } else if (hexadecimal && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A') + 10;
        } else {
            return std::nullopt;
        }
        value = value * base + digit;
        if (value > 0xFFFFFFFFu) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<CallOptions> parse_call(const command_line::Args& args, std::string& error) {
    CallOptions options;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--list") {
            options.list = true;
            continue;
        }
        if (arg == "--wait-for-images") {
            options.wait_for_images = true;
            continue;
        }
        if (arg == "--image-snapshot") {
            options.image_snapshot = true;
            continue;
        }
        if (arg == "--strict-registers") {
            options.strict_registers = true;
            continue;
        }
        std::optional<std::string>* option = arg == "--fram-image"    ? &options.fram_image
                                             : arg == "--flash-image" ? &options.flash_image
                                             : arg == "--png"         ? &options.png
                                             : arg == "--vcd"         ? &options.vcd
                                             : arg == "--uart-in"     ? &options.uart_in
                                             : arg == "--script"      ? &options.script
                                                                      : nullptr;
        if (arg == "--scale") {
            std::string text;
            if (!command_line::take_option_value(args, i, "a value", text, error)) {
                return std::nullopt;
            }
            const auto scale = pictures::parse_scale(text);
            if (!scale) {
                error = pictures::scale_refusal(text);
                return std::nullopt;
            }
            options.scale = *scale;
            continue;
        }
        if (const command_line::OptionTaken fault =
                board_setup::take_fault_option(args, i, options.faults, error);
            fault != command_line::OptionTaken::NotMine) {
            if (fault == command_line::OptionTaken::Refused) {
                return std::nullopt;
            }
            continue;
        }
        bool trace_option = false;
        if (!tracing::take_trace_option(args, i, options.trace, trace_option, error)) {
            return std::nullopt;
        }
        if (trace_option) {
            continue;
        }
        if (option == nullptr) {
            words.push_back(arg);
            continue;
        }
        std::string file;
        if (!command_line::take_option_value(args, i, "a file name", file, error)) {
            return std::nullopt;
        }
        *option = file;
    }

    if (options.list) {
        if (!words.empty() || options.png || options.fram_image || options.flash_image ||
            options.vcd || options.trace.given || options.trace.gtkw || !options.faults.empty() ||
            options.uart_in || options.script) {
            error = "--list shows the operations and runs nothing; give it alone";
            return std::nullopt;
        }
        return options;
    }
    if (error = tracing::trace_choice_problem(options.trace, options.vcd); !error.empty()) {
        return std::nullopt;
    }
    if (options.script) {
        if (!words.empty()) {
            error = "the operations come from --script or the command line, not both";
            return std::nullopt;
        }
        if (*options.script == "-" && options.uart_in && *options.uart_in == "-") {
            error = "standard input feeds --script or --uart-in, not both";
            return std::nullopt;
        }
        return options;
    }
    if (!parse_operations(words, options.calls, error)) {
        return std::nullopt;
    }
    return options;
}

command_line::ExitStatus load_call_script(CallOptions& options, std::istream& standard_input,
                                          std::string& error) {
    if (!options.script) {
        return command_line::ExitStatus::Success;
    }
    const std::string& name = *options.script;
    const bool from_standard_input = name == "-";
    std::ifstream file;
    if (!from_standard_input) {
        std::error_code failed;
        if (std::filesystem::is_directory(name, failed)) {
            error = "--script: " + name + " is a folder, not a file";
            return command_line::ExitStatus::Failed;
        }
        file.open(name, std::ios::binary);
        if (!file) {
            error = "--script: cannot read " + name + ": " + std::strerror(errno);
            return command_line::ExitStatus::Failed;
        }
    }
    std::istream& in = from_standard_input ? standard_input : file;
    const std::string shown = from_standard_input ? "standard input" : name;
    std::string text(kMaxScriptBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) {
        error = "--script: cannot read " + shown;
        return command_line::ExitStatus::Failed;
    }
    if (text.size() > kMaxScriptBytes) {
        error = "--script: " + shown + " holds more than " + std::to_string(kMaxScriptBytes) +
                " bytes; a script is a list of calls";
        return command_line::ExitStatus::BadArguments;
    }
    std::istringstream lines(text);
    std::size_t number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (const std::size_t comment = line.find('#'); comment != std::string::npos) {
            line.resize(comment);
        }
        std::istringstream split(line);
        std::vector<std::string> words;
        for (std::string word; split >> word;) {
            words.push_back(word);
        }
        if (words.empty()) {
            continue;
        }
        if (!parse_operations(words, options.calls, error)) {
            error = "--script " + shown + ":" + std::to_string(number) + ": " + error;
            return command_line::ExitStatus::BadArguments;
        }
    }
    if (options.calls.empty()) {
        error = "--script: no operation in " + shown;
        return command_line::ExitStatus::BadArguments;
    }
    return command_line::ExitStatus::Success;
}

}  // namespace call_monitor
