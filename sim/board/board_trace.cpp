#include "sim/board/board_trace.hpp"

#include <algorithm>
#include <array>
#include <concepts>

namespace sim {

namespace {

// The pins the firmware drives as GPIO outputs, whose levels the trace hears from their ports.
constexpr bool gpio_output(const WiredPin& pin) {
    return driven_as_gpio_output(pin.end);
}
constexpr auto kGpioOutputPins = [] {
    std::array<WiredPin, std::ranges::count_if(kBoardWiring, gpio_output)> pins{};
    std::ranges::copy_if(kBoardWiring, pins.begin(), gpio_output);
    return pins;
}();

// The wire of a peripheral's signal.
constexpr Wire wire_to(WiredTo end) {
    return pin_wired_to(end).wire;
}

}  // namespace

BoardTrace::BoardTrace(Board& board, WireSink& sink, WireSet wires, std::uint64_t gpio_from_cycle)
    : board_(board), sink_(sink), wires_(wires) {
    if (gpio_from_cycle <= board_.clock.now()) {
        connect_gpio_pins();
    } else {
        board_.clock.schedule_at(gpio_from_cycle, [alive = std::weak_ptr<BoardTrace*>(self_)] {
            if (const auto trace = alive.lock()) {
                (*trace)->connect_gpio_pins();
            }
        });
    }
    // A peripheral works out its edges when a trace chose any of its wires.
    auto chosen = [this](std::same_as<WiredTo> auto... ends) {
        return (wires_ & (wire_bit(wire_to(ends)) | ...)) != 0;
    };
    using enum WiredTo;
    if (chosen(I2c2Clock, I2c2Data)) {
        board_.i2c2.trace_to(&sink_, wire_to(I2c2Clock), wire_to(I2c2Data));
    }
    if (chosen(I2c0Clock, I2c0Data)) {
        board_.i2c0.trace_to(&sink_, wire_to(I2c0Clock), wire_to(I2c0Data));
    }
    if (chosen(Ssi1Clock, Ssi1Transmit, Ssi1Receive)) {
        board_.ssi1.trace_to(&sink_, wire_to(Ssi1Clock), wire_to(Ssi1Transmit),
                             wire_to(Ssi1Receive));
    }
    if (chosen(Uart0Transmit, Uart0Receive)) {
        board_.uart0.trace_to(&sink_, wire_to(Uart0Transmit), wire_to(Uart0Receive));
    }
}

void BoardTrace::connect_gpio_pins() {
    const std::uint64_t now = Clock::nanoseconds(board_.clock.now());
    for (const WiredPin& pin : kGpioOutputPins) {
        if ((wires_ & wire_bit(pin.wire)) == 0) {
            continue;
        }
        GpioPort& port = board_.port(pin.port);
        if (std::find(ports_.begin(), ports_.end(), &port) == ports_.end()) {
            port.add_listener(*this);
            ports_.push_back(&port);
        }
        sink_.edge(pin.wire, (port.levels() & pin.mask()) != 0, now);
    }
}

BoardTrace::~BoardTrace() {
    for (GpioPort* port : ports_) {
        port->remove_listener(*this);
    }
    using enum WiredTo;
    board_.i2c2.trace_to(nullptr, wire_to(I2c2Clock), wire_to(I2c2Data));
    board_.i2c0.trace_to(nullptr, wire_to(I2c0Clock), wire_to(I2c0Data));
    board_.ssi1.trace_to(nullptr, wire_to(Ssi1Clock), wire_to(Ssi1Transmit), wire_to(Ssi1Receive));
    board_.uart0.trace_to(nullptr, wire_to(Uart0Transmit), wire_to(Uart0Receive));
}

void BoardTrace::pins_changed(PortId port, std::uint8_t before, std::uint8_t after) {
    const auto changed = static_cast<std::uint8_t>(before ^ after);
    const std::uint64_t now = Clock::nanoseconds(board_.clock.now());
    for (const WiredPin& pin : kGpioOutputPins) {
        if (pin.port == port && (changed & pin.mask()) != 0 && (wires_ & wire_bit(pin.wire)) != 0) {
            sink_.edge(pin.wire, (after & pin.mask()) != 0, now);
        }
    }
}

}  // namespace sim
