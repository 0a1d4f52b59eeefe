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
// The causes a record may name, kept here for the run's whole life: the summary names the cause
// after the run, when the record may be gone.
constexpr const char* kCauses[] = {"SIGINT", "SIGTERM", "window closed"};

const char* known_cause(const std::string& cause) {
    const auto* known = std::find_if(std::begin(kCauses), std::end(kCauses),
                                     [&cause](const char* name) { return cause == name; });
    return known == std::end(kCauses) ? nullptr : *known;
}

}  // namespace

std::string outside_inputs_text(const std::vector<OutsideInput>& inputs) {
    std::ostringstream text;
    text << kFirstLine << "\n";
    for (const OutsideInput& input : inputs) {
        text << input.cycle;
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
            case OutsideInput::Kind::Stop:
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
    if (!std::getline(lines, line) || line != kFirstLine) {
        error = "not a record of outside inputs (its first line is not '" +
                std::string(kFirstLine) + "')";
        return std::nullopt;
    }
    std::vector<OutsideInput> inputs;
    std::uint64_t previous = 0;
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
    board.uart0.stream_from_host(
        [input = std::move(input), inputs = inputs_, clock = &board.clock] {
            const sim::Uart::HostOffer offer = input->next();
            if (offer.kind == sim::Uart::HostOffer::Kind::Byte) {
                inputs->push_back({clock->now(), OutsideInput::Kind::UartByte, offer.byte, {}});
            } else if (offer.kind == sim::Uart::HostOffer::Kind::End) {
                inputs->push_back({clock->now(), OutsideInput::Kind::UartEnd, 0, {}});
            }
            return offer;
        });
}

void InputRecorder::stopped(const sim::Board& board, std::string cause) {
    inputs_->push_back({board.clock.now(), OutsideInput::Kind::Stop, 0, std::move(cause)});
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
            while (*next < shared->size() && (*shared)[*next].kind == OutsideInput::Kind::Stop) {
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
