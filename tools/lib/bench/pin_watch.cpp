#include "tools/lib/bench/pin_watch.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "sim/trace/board_wiring.hpp"
#include "tools/lib/bench/bench_error.hpp"

namespace bench {

namespace {

// The ports the board has, in the order of sim::Board's members.
constexpr sim::PortId kBoardPorts[] = {sim::PortId::A, sim::PortId::B, sim::PortId::D,
                                       sim::PortId::E, sim::PortId::G, sim::PortId::H,
                                       sim::PortId::K};

std::vector<std::string_view> known_pin_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const sim::PortId port : kBoardPorts) {
            for (std::uint8_t bit = 0; bit < 8; ++bit) {
                all.emplace_back(sim::pin_name(port, bit).view());
            }
        }
        std::transform(sim::kBoardWiring.begin(), sim::kBoardWiring.end(), std::back_inserter(all),
                       [](const sim::WiredPin& pin) { return std::string(pin.signal); });
        return all;
    }();
    return {names.begin(), names.end()};
}

}  // namespace

PinRef find_pin(std::string_view name) {
    if (const auto* wired =
            std::find_if(sim::kBoardWiring.begin(), sim::kBoardWiring.end(),
                         [name](const sim::WiredPin& pin) { return name == pin.signal; });
        wired != sim::kBoardWiring.end()) {
        return {wired->port, wired->bit};
    }
    for (const sim::PortId port : kBoardPorts) {
        for (std::uint8_t bit = 0; bit < 8; ++bit) {
            if (name == sim::pin_name(port, bit).view()) {
                return {port, bit};
            }
        }
    }
    fail_unknown("pin", name, known_pin_names());
}

PinWatch::PinWatch(sim::Board& board) : board_(board) {
    for (const sim::PortId port : kBoardPorts) {
        board_.port(port).add_listener(*this);
    }
}

PinWatch::~PinWatch() {
    for (const sim::PortId port : kBoardPorts) {
        board_.port(port).remove_listener(*this);
    }
}

int PinWatch::level(PinRef pin) const {
    return (board_.port(pin.port).levels() >> pin.bit) & 1u;
}

std::uint64_t PinWatch::edges(PinRef pin, Edge edge) const {
    const auto port = static_cast<std::size_t>(pin.port);
    const std::uint64_t rising = rising_[port][pin.bit];
    const std::uint64_t falling = falling_[port][pin.bit];
    switch (edge) {
        case Edge::Rising:
            return rising;
        case Edge::Falling:
            return falling;
        case Edge::Both:
            break;
    }
    return rising + falling;
}

void PinWatch::pins_changed(sim::PortId port, std::uint8_t before, std::uint8_t after) {
    const auto p = static_cast<std::size_t>(port);
    const auto changed = static_cast<std::uint8_t>(before ^ after);
    for (std::uint8_t bit = 0; bit < 8; ++bit) {
        if ((changed >> bit) & 1u) {
            ++((after >> bit) & 1u ? rising_ : falling_)[p][bit];
        }
    }
}

}  // namespace bench
