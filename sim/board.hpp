// The simulated board: the microcontroller's register models on one bus, a virtual clock, and the chips
// wired to its pins. The firmware reaches it only through the register seam (hal/mmio.hpp).
#pragma once

#include <cstdint>

#include "sim/bus.hpp"
#include "sim/clock.hpp"
#include "sim/display_controller.hpp"
#include "sim/gpio_port.hpp"
#include "sim/register_file.hpp"
#include "sim/sysctl.hpp"

namespace sim {

namespace base {
inline constexpr std::uint32_t GPIO_A = 0x40004000;
inline constexpr std::uint32_t GPIO_B = 0x40005000;
inline constexpr std::uint32_t GPIO_D = 0x40007000;
inline constexpr std::uint32_t GPIO_E = 0x40024000;
inline constexpr std::uint32_t GPIO_G = 0x40026000;
inline constexpr std::uint32_t GPIO_H = 0x40027000;
inline constexpr std::uint32_t GPIO_K = 0x40061000;  // port K exists only on the AHB aperture
inline constexpr std::uint32_t UART0 = 0x4000C000;
inline constexpr std::uint32_t I2C2 = 0x40022000;
inline constexpr std::uint32_t SYSCTL = 0x400FE000;
}  // namespace base

class Board {
public:
    // Cost of one register access by the firmware, in processor cycles: a driver-library call with its
    // argument set-up, the load or store, and the return (see docs/architecture.md).
    static constexpr std::uint64_t kAccessCycles = 8;

    Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    Clock clock;
    Bus bus;
    SysCtl sysctl;
    GpioPort port_a{PortId::A};
    GpioPort port_b{PortId::B};
    GpioPort port_d{PortId::D};
    GpioPort port_e{PortId::E};
    GpioPort port_g{PortId::G};
    GpioPort port_h{PortId::H};
    GpioPort port_k{PortId::K};
    DisplayController display{clock, port_g, port_k, port_a};
    // Modules whose set-up is recorded but whose behaviour arrives later.
    RegisterFile uart0;
    RegisterFile i2c2;

    GpioPort& port(PortId id);

    // Set when the firmware parked the processor (a fault or an interrupt without a handler).
    bool processor_parked = false;

    // The firmware's side: a register access costs kAccessCycles of virtual time.
    std::uint32_t cpu_read(std::uint32_t address) {
        clock.advance(kAccessCycles);
        return bus.read(address);
    }
    void cpu_write(std::uint32_t address, std::uint32_t value) {
        clock.advance(kAccessCycles);
        bus.write(address, value);
    }
};

}  // namespace sim
