#include "sim/trace/trace_wires.hpp"

#include <algorithm>
#include <array>
#include <iterator>

#include "sim/trace/board_wiring.hpp"

namespace sim {

namespace {

// The pins' names ("PE4"), from the wiring table's ports and pin numbers.
constexpr auto kPinNames = [] {
    std::array<PinName, kWireCount> names{};
    // cppcheck-suppress syntaxError ; valid C++20: cppcheck misreads a constexpr lambda's loop
    for (std::size_t w = 0; w < names.size(); ++w) {
        names[w] = pin_name(kBoardWiring[w].port, kBoardWiring[w].bit);
    }
    return names;
}();

constexpr WireGroup kTraceGroups[] = {
    {"display", "display_bus",
     "PG0..PG7 data, PK0 write strobe, PK1 read strobe, PK2 address/data select, PK3 chip select, "
     "PA6 reset (strobes, chip select and reset active low)",
     wires_in(TraceGroup::Display)},
    {"i2c2", "i2c2", "I2C2: PE4 clock, PE5 data (the clock chip)", wires_in(TraceGroup::I2c2)},
    {"i2c0", "i2c0", "I2C0: PB2 clock, PB3 data (no chip attached)", wires_in(TraceGroup::I2c0)},
    {"ssi1", "ssi1",
     "SSI1, SPI mode 0: PD0 clock, PD3 transmit, PD2 receive; PD1 selects the FRAM, PH4 the flash "
     "(active low)",
     wires_in(TraceGroup::Ssi1)},
    {"uart0", "uart0", "UART0: PA1 transmit, PA0 receive", wires_in(TraceGroup::Uart0)},
    {"timers", "timers", "PD1 and PH4 as the timer handlers toggle them",
     wires_in(TraceGroup::Timers)},
};

}  // namespace

WireName wire_name(Wire wire) {
    return {kPinNames[static_cast<std::size_t>(wire)].text, wiring_of(wire).signal};
}

std::span<const WireGroup> wire_groups() {
    return kTraceGroups;
}

namespace {

// The group whose scope holds `wire` in a trace of `wires`: the first group chosen whole that has
// it, else the first group that has it.
std::size_t group_of_wire(Wire wire, WireSet wires) {
    std::size_t first = std::size(kTraceGroups);
    for (std::size_t g = 0; g < std::size(kTraceGroups); ++g) {
        const WireSet group = kTraceGroups[g].wires;
        if ((group & wire_bit(wire)) == 0) {
            continue;
        }
        if ((group & wires) == group) {
            return g;
        }
        first = std::min(first, g);
    }
    return first;
}

}  // namespace

WireSet wires_declared_in(std::size_t group, WireSet wires) {
    WireSet declared = 0;
    for (int w = 0; w < kWireCount; ++w) {
        const auto wire = static_cast<Wire>(w);
        if ((wires & wire_bit(wire)) != 0 && group_of_wire(wire, wires) == group) {
            declared |= wire_bit(wire);
        }
    }
    return declared;
}

std::optional<WireSet> wires_named(std::string_view name) {
    for (const WireGroup& group : kTraceGroups) {
        if (name == group.name) {
            return group.wires;
        }
    }
    for (int w = 0; w < kWireCount; ++w) {
        if (name == kPinNames[static_cast<std::size_t>(w)].view()) {
            return wire_bit(static_cast<Wire>(w));
        }
    }
    return std::nullopt;
}

}  // namespace sim
