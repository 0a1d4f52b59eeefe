// The simulated board: the microcontroller's register models on one bus, a virtual clock, and the
// chips wired to its pins. The firmware reaches it only through the platform hooks
// (hal/platform.hpp), whose host bodies call the processor's side of sim/board/runner.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/chips/display_controller.hpp"
#include "sim/chips/fram.hpp"
#include "sim/chips/isl1208.hpp"
#include "sim/chips/memory_image.hpp"
#include "sim/chips/nor_flash.hpp"
#include "sim/core/bus.hpp"
#include "sim/core/clock.hpp"
#include "sim/mcu/adc.hpp"
#include "sim/mcu/debug_control.hpp"
#include "sim/mcu/dwt.hpp"
#include "sim/mcu/gpio_port.hpp"
#include "sim/mcu/i2c_master.hpp"
#include "sim/mcu/nvic.hpp"
#include "sim/mcu/ssi.hpp"
#include "sim/mcu/sysctl.hpp"
#include "sim/mcu/systick.hpp"
#include "sim/mcu/timer.hpp"
#include "sim/mcu/uart.hpp"
#include "sim/trace/board_wiring.hpp"

namespace sim {

namespace base {
inline constexpr std::uint32_t GPIO_A = 0x40004000;
inline constexpr std::uint32_t GPIO_B = 0x40005000;
inline constexpr std::uint32_t GPIO_D = 0x40007000;
inline constexpr std::uint32_t GPIO_E = 0x40024000;
inline constexpr std::uint32_t GPIO_G = 0x40026000;
inline constexpr std::uint32_t GPIO_H = 0x40027000;
inline constexpr std::uint32_t GPIO_K = 0x40061000;  // port K exists only on the AHB aperture
inline constexpr std::uint32_t SSI1 = 0x40009000;
inline constexpr std::uint32_t UART0 = 0x4000C000;
inline constexpr std::uint32_t I2C0 = 0x40020000;
inline constexpr std::uint32_t I2C2 = 0x40022000;
inline constexpr std::uint32_t TIMER0 = 0x40030000;
inline constexpr std::uint32_t TIMER1 = 0x40031000;
inline constexpr std::uint32_t ADC0 = 0x40038000;
inline constexpr std::uint32_t SYSCTL = 0x400FE000;
inline constexpr std::uint32_t NVIC = 0xE000E000;  // the system control space page
// Within that page, models of their own over a few words: the system timer, the debug registers.
inline constexpr std::uint32_t SYSTICK = 0xE000E010;
inline constexpr std::uint32_t DEBUG = 0xE000EDF0;
inline constexpr std::uint32_t DWT = 0xE0001000;  // the data watchpoint and trace unit's page
}  // namespace base

class Board {
  public:
    // Cost of one register access by the firmware, in processor cycles: what the image's drawing
    // code executes per register access at one cycle per instruction, as the emulator counts it
    // (bench/emu_bench.cpp; see docs/architecture.md).
    static constexpr std::uint64_t kAccessCycles = 2;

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
    // The display controller watches its data bus, strobes and reset line where the wiring table
    // puts them (sim/board/board.cpp checks that they are the pins it listens to).
    DisplayController display{clock, port(pin_wired_to(WiredTo::DisplayData).port),
                              port(pin_wired_to(WiredTo::DisplayWrite).port),
                              port(pin_wired_to(WiredTo::DisplayReset).port)};
    // Interrupt controller inputs of the modelled sources (vector position - 16).
    static constexpr unsigned kIrqUart0 = 5;
    static constexpr unsigned kIrqTimer0A = 19;
    static constexpr unsigned kIrqTimer0B = 20;
    static constexpr unsigned kIrqTimer1A = 21;
    static constexpr unsigned kIrqTimer1B = 22;
    Nvic nvic;
    // The processor's own timers: SysTick, and the cycle counter with its enable in DEMCR.
    SysTick systick{clock, nvic};
    Dwt dwt{clock};
    DebugControl debug{dwt};
    Timer timer0{clock, sysctl, {nvic, kIrqTimer0A}, {nvic, kIrqTimer0B}};
    Timer timer1{clock, sysctl, {nvic, kIrqTimer1A}, {nvic, kIrqTimer1B}};
    Uart uart0{clock, sysctl, {nvic, kIrqUart0}};
    Adc adc0;
    // I2C0 with nothing attached; I2C2 with the clock chip.
    I2cMaster i2c0{clock, sysctl};
    I2cMaster i2c2{clock, sysctl};
    Isl1208 clock_chip{clock};
    // SSI1 with the serial memories, each selected by its chip-select pin (sim/board/board.cpp).
    // Tests take a chip off the bus with ssi1.detach(chip); flash.set_stuck_busy makes it hang.
    Fram fram;
    NorFlash flash{clock};
    Ssi ssi1{clock, sysctl};
    ImageBinding fram_image{fram, "FRAM"};
    ImageBinding flash_image{flash, "flash"};

    // Keeps the FRAM's or the flash's contents in an image file, saved after each completed write
    // or erase (see sim/chips/memory_image.hpp). Returns "" or a message for the user.
    std::string attach_fram_image(const std::string& path, ImageUse use = ImageUse::Keep) {
        return fram_image.attach(path, use);
    }
    std::string attach_flash_image(const std::string& path, ImageUse use = ImageUse::Keep) {
        return flash_image.attach(path, use);
    }
    // Saves the attached images now (those whose contents changed), at the end of a run; "" or
    // the first failure.
    std::string save_images() {
        const std::string fram_error = fram_image.save();
        const std::string flash_error = flash_image.save();
        return fram_error.empty() ? flash_error : fram_error;
    }

    GpioPort& port(PortId id);

    // The whole board's state as data (sim/core/state_archive.hpp): time and the models' own
    // timed events, every module's registers and inner state, the pins, the chips with their
    // memories and the transfers in flight. What watches the board (a trace, the logs of what the
    // models saw, a recorder) is not part of it.
    std::vector<std::uint8_t> save_state();
    // Puts a saved state back; false, with the board unchanged, when the bytes are not a state of
    // this board (cut short, or of models declared otherwise).
    bool load_state(std::span<const std::uint8_t> state);

    // Set when the firmware parked the processor (a fault or an interrupt without a handler).
    bool processor_parked = false;
    // The first register access the chip would have refused (see sim/board/runner.hpp), if any.
    std::optional<BusFault> bus_fault;
    // The cycle at which the board lost power (see sim/faults/power_cut.hpp), if it did.
    std::optional<std::uint64_t> power_lost_at;

    // The firmware's side: a register access costs kAccessCycles of virtual time.
    std::uint32_t cpu_read(std::uint32_t address) {
        clock.advance(kAccessCycles);
        return bus.read(address);
    }
    // True when a model answered the write (see Bus::write).
    bool cpu_write(std::uint32_t address, std::uint32_t value) {
        clock.advance(kAccessCycles);
        return bus.write(address, value);
    }

  private:
    bool visit_state(StateArchive& archive);
};

}  // namespace sim
