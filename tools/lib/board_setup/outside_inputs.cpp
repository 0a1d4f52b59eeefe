#include "tools/lib/board_setup/outside_inputs.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <sstream>

#include "sim/core/replacement_file.hpp"
#include "tools/lib/command_line/stop_on_signals.hpp"

namespace board_setup {

namespace {

constexpr const char* kFirstLine = "opterm outside inputs 1";
// A record with a debugger's entries; version 1's lines stand in it unchanged.
constexpr const char* kFirstLineWithDebugger = "opterm outside inputs 2";
// The causes a record may name, kept here for the run's whole life: the summary names the cause
// after the run, when the record may be gone.
constexpr const char* kCauses[] = {"SIGINT", "SIGTERM", "SIGHUP", "window closed"};
constexpr const char* kHalts[] = {"breakpoint", "watchpoint", "step",
                                  "interrupt",  "fault",      "attach"};

template <std::size_t N>
const char* known_name(const char* const (&names)[N], const std::string& name) {
    const auto* known = std::find_if(std::begin(names), std::end(names),
                                     [&name](const char* each) { return name == each; });
    return known == std::end(names) ? nullptr : *known;
}

const char* known_cause(const std::string& cause) {
    return known_name(kCauses, cause);
}

std::string hex_bytes(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> bytes_of_hex(const std::string& text) {
    if (text.empty() || text.size() % 2 != 0 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// The words after "CYCLE gdb" of a debugger's entry.
std::string debugger_text(const OutsideInput& input) {
    std::ostringstream text;
    text << input.instructions << " ";
    switch (input.kind) {
        case OutsideInput::Kind::DebuggerMemory: {
            char address[16];
            std::snprintf(address, sizeof address, "0x%08X", static_cast<unsigned>(input.place));
            text << "memory " << address << " " << hex_bytes(input.bytes);
            break;
        }
        case OutsideInput::Kind::DebuggerRegister:
            text << "register " << input.place << " " << hex_bytes(input.bytes);
            break;
        case OutsideInput::Kind::DebuggerRegisters:
            text << "registers " << hex_bytes(input.bytes);
            break;
        case OutsideInput::Kind::DebuggerReset:
            text << "reset";
            break;
        case OutsideInput::Kind::DebuggerHalt:
            text << "halt " << input.cause;
            break;
        case OutsideInput::Kind::DebuggerDetach:
            text << input.cause;
            break;
        default:
            text << "kill";
            break;
    }
    return text.str();
}

OutsideInput uart_entry(std::uint64_t cycle, OutsideInput::Kind kind, std::uint8_t byte) {
    OutsideInput input;
    input.cycle = cycle;
    input.kind = kind;
    input.byte = byte;
    return input;
}

// A debugger's entry from the words after "CYCLE gdb"; false when they are none.
bool parse_debugger_entry(std::istringstream& words, OutsideInput& input) {
    std::string what;
    if (!(words >> input.instructions >> what)) {
        return false;
    }
    std::string value;
    if (what == "memory") {
        std::string address;
        if (!(words >> address >> value) || address.size() != 10 || !address.starts_with("0x") ||
            !std::all_of(address.begin() + 2, address.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) != 0;
            })) {
            return false;
        }
        input.kind = OutsideInput::Kind::DebuggerMemory;
        input.place = static_cast<std::uint32_t>(std::stoul(address.substr(2), nullptr, 16));
    } else if (what == "register") {
        if (!(words >> input.place >> value)) {
            return false;
        }
        input.kind = OutsideInput::Kind::DebuggerRegister;
    } else if (what == "registers") {
        if (!(words >> value)) {
            return false;
        }
        input.kind = OutsideInput::Kind::DebuggerRegisters;
    } else if (what == "halt") {
        input.kind = OutsideInput::Kind::DebuggerHalt;
        return words >> input.cause && known_name(kHalts, input.cause) != nullptr;
    } else if (what == "reset" || what == "kill") {
        input.kind =
            what == "reset" ? OutsideInput::Kind::DebuggerReset : OutsideInput::Kind::DebuggerKill;
        return true;
    } else if (what == "detach" || what == "gone") {
        input.kind = OutsideInput::Kind::DebuggerDetach;
        input.cause = what;
        return true;
    } else {
        return false;
    }
    const auto bytes = bytes_of_hex(value);
    if (!bytes) {
        return false;
    }
    input.bytes = *bytes;
    return true;
}

}  // namespace

std::string outside_inputs_text(const std::vector<OutsideInput>& inputs) {
    const bool debugger = std::any_of(inputs.begin(), inputs.end(), [](const OutsideInput& input) {
        return input.from_debugger();
    });
    std::ostringstream text;
    text << (debugger ? kFirstLineWithDebugger : kFirstLine) << "\n";
    for (const OutsideInput& input : inputs) {
        text << input.cycle;
        if (input.from_debugger()) {
            text << " gdb " << debugger_text(input) << "\n";
            continue;
        }
        switch (input.kind) {
            case OutsideInput::Kind::UartByte: {
                char hex[16];
                std::snprintf(hex, sizeof hex, " uart 0x%02X", input.byte);
                text << hex;
                break;
            }
            case OutsideInput::Kind::UartEnd:
                text << " uart-end";
                break;
            default:
                text << " stop " << input.cause;
                break;
        }
        text << "\n";
    }
    return text.str();
}

std::optional<std::vector<OutsideInput>> parse_outside_inputs(const std::string& text,
                                                              std::string& error) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || (line != kFirstLine && line != kFirstLineWithDebugger)) {
        error = "not a record of outside inputs (its first line is not '" +
                std::string(kFirstLine) + "' or '" + kFirstLineWithDebugger + "')";
        return std::nullopt;
    }
    const bool debugger = line == kFirstLineWithDebugger;
    std::vector<OutsideInput> inputs;
    std::uint64_t previous = 0;
    std::uint64_t previous_instructions = 0;
    for (unsigned number = 2; std::getline(lines, line); ++number) {
        std::istringstream words(line);
        OutsideInput input;
        std::string kind;
        unsigned byte = 0;
        bool good = static_cast<bool>(words >> input.cycle >> kind) && input.cycle >= previous;
        if (good && kind == "uart") {
            std::string value;
            good = static_cast<bool>(words >> value) && value.size() == 4 &&
                   value.starts_with("0x") && std::isxdigit(static_cast<unsigned char>(value[2])) &&
                   std::isxdigit(static_cast<unsigned char>(value[3])) &&
                   std::sscanf(value.c_str() + 2, "%2x", &byte) == 1;
            input.byte = static_cast<std::uint8_t>(byte);
        } else if (good && kind == "uart-end") {
            input.kind = OutsideInput::Kind::UartEnd;
        } else if (good && kind == "stop") {
            input.kind = OutsideInput::Kind::Stop;
            std::getline(words >> std::ws, input.cause);
            good = known_cause(input.cause) != nullptr;
        } else if (good && debugger && kind == "gdb") {
            good =
                parse_debugger_entry(words, input) && input.instructions >= previous_instructions;
            previous_instructions = input.instructions;
        } else {
            good = false;
        }
        if (!good || (input.kind != OutsideInput::Kind::Stop && words >> kind)) {
            error = "line " + std::to_string(number) + " is no input ('" + line + "')";
            return std::nullopt;
        }
        previous = input.cycle;
        inputs.push_back(std::move(input));
    }
    return inputs;
}

void InputRecorder::stream(sim::Board& board, std::shared_ptr<UartInput> input) {
    board.uart0.stream_from_host([input = std::move(input), inputs = inputs_,
                                  clock = &board.clock] {
        const sim::Uart::HostOffer offer = input->next();
        if (offer.kind == sim::Uart::HostOffer::Kind::Byte) {
            inputs->push_back(uart_entry(clock->now(), OutsideInput::Kind::UartByte, offer.byte));
        } else if (offer.kind == sim::Uart::HostOffer::Kind::End) {
            inputs->push_back(uart_entry(clock->now(), OutsideInput::Kind::UartEnd, 0));
        }
        return offer;
    });
}

void InputRecorder::stopped(const sim::Board& board, std::string cause) {
    if (known_cause(cause) == nullptr) {
        return;  // a stop no cause of a record names: a debugger's kill, kept as such
    }
    OutsideInput stop = uart_entry(board.clock.now(), OutsideInput::Kind::Stop, 0);
    stop.cause = std::move(cause);
    inputs_->push_back(std::move(stop));
}

void InputRecorder::debugger(const sim::Board& board, OutsideInput entry) {
    entry.cycle = board.clock.now();
    inputs_->push_back(std::move(entry));
}

std::string InputRecorder::write(const std::string& path) const {
    const std::string text = outside_inputs_text(*inputs_);
    sim::ReplacementFile file;
    if (std::string failed = file.open(path); !failed.empty()) {
        return failed;
    }
    if (const std::string failed = file.write(text); !failed.empty()) {
        return failed;
    }
    return file.commit();
}

bool replay_outside_inputs(sim::Board& board, std::vector<OutsideInput> inputs) {
    auto shared = std::make_shared<std::vector<OutsideInput>>(std::move(inputs));
    bool uart = false;
    for (const OutsideInput& input : *shared) {
        if (input.from_debugger()) {
            continue;  // the processor's to replay
        }
        if (input.kind == OutsideInput::Kind::Stop) {
            const char* cause = known_cause(input.cause);
            board.clock.schedule_at(input.cycle, [cause] {
                command_line::request_stop_because(cause != nullptr ? cause : "stop requested");
            });
        } else {
            uart = true;
        }
    }
    if (uart) {
        auto next = std::make_shared<std::size_t>(0);
        board.uart0.stream_from_host([shared, next, clock = &board.clock] {
            while (*next < shared->size() && ((*shared)[*next].kind == OutsideInput::Kind::Stop ||
                                              (*shared)[*next].from_debugger())) {
                ++*next;
            }
            if (*next == shared->size()) {
                return sim::Uart::HostOffer{sim::Uart::HostOffer::Kind::Nothing, 0};
            }
            const OutsideInput& input = (*shared)[*next];
            if (input.cycle > clock->now()) {
                return sim::Uart::HostOffer{sim::Uart::HostOffer::Kind::Nothing, 0};
            }
            ++*next;
            return input.kind == OutsideInput::Kind::UartEnd
                       ? sim::Uart::HostOffer{sim::Uart::HostOffer::Kind::End, 0}
                       : sim::Uart::HostOffer{sim::Uart::HostOffer::Kind::Byte, input.byte};
        });
    }
    return uart;
}

}  // namespace board_setup
