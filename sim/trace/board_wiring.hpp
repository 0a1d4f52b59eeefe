// The board's wiring, one line per pin: the pin (port and number), the name its wire has in a
// trace, what it is wired to (the chip input that a GPIO output of the firmware drives, or a
// peripheral's signal routed to the pin) and the trace groups it shows in. The board connects its
// models by it (sim/board/board.cpp), a trace listens to its pins by it (sim/board/board_trace.cpp)
// and names and groups its wires by it (sim/trace/trace_wires.cpp). It lives beside the trace's
// wires, below the models, because the trace writer names its wires from it.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sim/core/pins.hpp"
#include "sim/trace/trace_wires.hpp"

namespace sim {

// What a pin is wired to.
enum class WiredTo : std::uint8_t {
    // Inputs of the chips, driven by the firmware as GPIO outputs:
    DisplayData,         // the display controller's data bus, bit n on pin n
    DisplayWrite,        // its write strobe, active low
    DisplayRead,         // its read strobe, active low
    DisplayAddressData,  // its address/data select, low for the address phase
    DisplayChipSelect,   // its chip select, active low
    DisplayReset,        // its reset line, active low
    FramChipSelect,      // the FRAM's chip select, active low
    FlashChipSelect,     // the flash's chip select, active low
    // Signals of the microcontroller's peripherals, which drive the levels themselves:
    I2c2Clock,
    I2c2Data,
    I2c0Clock,
    I2c0Data,
    Ssi1Clock,
    Ssi1Transmit,
    Ssi1Receive,
    Uart0Transmit,
    Uart0Receive,  // the last: each_end_wired_once() below counts up to it
};

// True for a pin the firmware drives as a GPIO output: a trace takes its levels from the port's
// pins. The peripherals' pins get each bit's edges from the peripheral's model.
constexpr bool driven_as_gpio_output(WiredTo end) {
    switch (end) {
        case WiredTo::DisplayData:
        case WiredTo::DisplayWrite:
        case WiredTo::DisplayRead:
        case WiredTo::DisplayAddressData:
        case WiredTo::DisplayChipSelect:
        case WiredTo::DisplayReset:
        case WiredTo::FramChipSelect:
        case WiredTo::FlashChipSelect:
            return true;
        default:
            return false;
    }
}

// The groups a user chooses wires by (`--trace display`), as sim/trace/trace_wires.cpp names them.
enum class TraceGroup : std::uint8_t { Display, I2c2, I2c0, Ssi1, Uart0, Timers };
using TraceGroups = std::uint8_t;  // one bit per TraceGroup
constexpr TraceGroups in_groups(std::same_as<TraceGroup> auto... groups) {
    return static_cast<TraceGroups>(((1u << static_cast<unsigned>(groups)) | ...));
}

struct WiredPin {
    Wire wire;  // the trace's wire of the pin: the table is in the order of the Wire enum
    PortId port;
    std::uint8_t bit;
    const char* signal;  // the wire's name in a trace: the pin's name, then what it carries
    WiredTo end;
    TraceGroups groups;

    constexpr std::uint8_t mask() const { return static_cast<std::uint8_t>(1u << bit); }
};

// In the order a trace declares the wires.
inline constexpr auto kBoardWiring = [] {
    using enum PortId;
    using enum WiredTo;
    using enum TraceGroup;
    // clang-format off
    return std::array<WiredPin, kWireCount>{{
        {Wire::PG0, G, 0, "PG0",          DisplayData,        in_groups(Display)},
        {Wire::PG1, G, 1, "PG1",          DisplayData,        in_groups(Display)},
        {Wire::PG2, G, 2, "PG2",          DisplayData,        in_groups(Display)},
        {Wire::PG3, G, 3, "PG3",          DisplayData,        in_groups(Display)},
        {Wire::PG4, G, 4, "PG4",          DisplayData,        in_groups(Display)},
        {Wire::PG5, G, 5, "PG5",          DisplayData,        in_groups(Display)},
        {Wire::PG6, G, 6, "PG6",          DisplayData,        in_groups(Display)},
        {Wire::PG7, G, 7, "PG7",          DisplayData,        in_groups(Display)},
        {Wire::PK0, K, 0, "PK0",          DisplayWrite,       in_groups(Display)},
        {Wire::PK1, K, 1, "PK1",          DisplayRead,        in_groups(Display)},
        {Wire::PK2, K, 2, "PK2",          DisplayAddressData, in_groups(Display)},
        {Wire::PK3, K, 3, "PK3",          DisplayChipSelect,  in_groups(Display)},
        {Wire::PA6, A, 6, "PA6",          DisplayReset,       in_groups(Display)},
        {Wire::PE4, E, 4, "PE4_I2C2_SCL", I2c2Clock,          in_groups(I2c2)},
        {Wire::PE5, E, 5, "PE5_I2C2_SDA", I2c2Data,           in_groups(I2c2)},
        {Wire::PB2, B, 2, "PB2_I2C0_SCL", I2c0Clock,          in_groups(I2c0)},
        {Wire::PB3, B, 3, "PB3_I2C0_SDA", I2c0Data,           in_groups(I2c0)},
        {Wire::PD0, D, 0, "PD0_SSI1_CLK", Ssi1Clock,          in_groups(Ssi1)},
        {Wire::PD3, D, 3, "PD3_SSI1_TX",  Ssi1Transmit,       in_groups(Ssi1)},
        {Wire::PD2, D, 2, "PD2_SSI1_RX",  Ssi1Receive,        in_groups(Ssi1)},
        {Wire::PD1, D, 1, "PD1_CS_FRAM",  FramChipSelect,     in_groups(Ssi1, Timers)},
        {Wire::PH4, H, 4, "PH4_CS_FLASH", FlashChipSelect,    in_groups(Ssi1, Timers)},
        {Wire::PA1, A, 1, "PA1_UART0_TX", Uart0Transmit,      in_groups(Uart0)},
        {Wire::PA0, A, 0, "PA0_UART0_RX", Uart0Receive,       in_groups(Uart0)},
    }};
    // clang-format on
}();

// The table's line of a wire.
constexpr const WiredPin& wiring_of(Wire wire) {
    return kBoardWiring[static_cast<std::size_t>(wire)];
}

// The first pin wired to `end` (the only one but for the display's data bus).
constexpr const WiredPin& pin_wired_to(WiredTo end) {
    for (const WiredPin& pin : kBoardWiring) {
        // cppcheck-suppress useStlAlgorithm ; a loop with its fallback reads better than find_if
        if (pin.end == end) {
            return pin;
        }
    }
    return kBoardWiring.front();  // not reached: every end has a pin (checked below)
}

// The pins of `port` wired to any of `ends`.
constexpr std::uint8_t pins_wired_to(PortId port, std::same_as<WiredTo> auto... ends) {
    std::uint8_t pins = 0;
    for (const WiredPin& pin : kBoardWiring) {
        if (pin.port == port && ((pin.end == ends) || ...)) {
            pins = static_cast<std::uint8_t>(pins | pin.mask());
        }
    }
    return pins;
}

// The wires of a trace group.
constexpr WireSet wires_in(TraceGroup group) {
    WireSet wires = 0;
    for (const WiredPin& pin : kBoardWiring) {
        if ((pin.groups & in_groups(group)) != 0) {
            // cppcheck-suppress useStlAlgorithm ; a loop reads better than accumulate over an OR
            wires |= wire_bit(pin.wire);
        }
    }
    return wires;
}

// The pin's name, "PE4" for pin 4 of port E (ports I and L upward do not exist on this chip).
struct PinName {
    char text[4];
    constexpr std::string_view view() const { return text; }
};
constexpr PinName pin_name(PortId port, std::uint8_t bit) {
    return {
        {'P', "ABCDEFGHJK"[static_cast<std::size_t>(port)], static_cast<char>('0' + bit), '\0'}};
}

namespace board_wiring_checks {

constexpr bool in_wire_order() {
    for (std::size_t w = 0; w < kBoardWiring.size(); ++w) {
        if (static_cast<std::size_t>(kBoardWiring[w].wire) != w) {
            return false;
        }
    }
    return true;
}

constexpr bool each_pin_once() {
    for (std::size_t a = 0; a < kBoardWiring.size(); ++a) {
        for (std::size_t b = a + 1; b < kBoardWiring.size(); ++b) {
            const bool same_pin = kBoardWiring[a].port == kBoardWiring[b].port &&
                                  kBoardWiring[a].bit == kBoardWiring[b].bit;
            if (same_pin || std::string_view(kBoardWiring[a].signal) == kBoardWiring[b].signal) {
                return false;
            }
        }
    }
    return true;
}

// A signal is named after its pin: "PE4" or "PE4_" and what it carries.
constexpr bool signals_named_after_their_pins() {
    for (const WiredPin& pin : kBoardWiring) {
        const PinName pin_text = pin_name(pin.port, pin.bit);  // the view below reads it
        const std::string_view name = pin_text.view();
        const std::string_view signal = pin.signal;
        if (pin.bit > 7 || signal.substr(0, name.size()) != name ||
            (signal.size() > name.size() && signal[name.size()] != '_')) {
            return false;
        }
    }
    return true;
}

// Every end has one pin, but the display's data bus eight.
constexpr bool each_end_wired_once() {
    for (auto e = static_cast<unsigned>(WiredTo::DisplayData);
         e <= static_cast<unsigned>(WiredTo::Uart0Receive); ++e) {
        const auto end = static_cast<WiredTo>(e);
        const auto pins = std::count_if(kBoardWiring.begin(), kBoardWiring.end(),
                                        [end](const WiredPin& pin) { return pin.end == end; });
        if (pins != (end == WiredTo::DisplayData ? 8 : 1)) {
            return false;
        }
    }
    return true;
}

constexpr bool each_pin_in_a_group() {
    return std::none_of(kBoardWiring.begin(), kBoardWiring.end(),
                        [](const WiredPin& pin) { return pin.groups == 0; });
}

static_assert(in_wire_order(), "the wiring table's lines follow the Wire enum");
static_assert(each_pin_once(), "each pin and each signal name appears once");
static_assert(signals_named_after_their_pins());
static_assert(each_end_wired_once());
static_assert(each_pin_in_a_group());

}  // namespace board_wiring_checks

}  // namespace sim
