// Register model of the system control block: run-mode clock configuration (RCC, RCC2), from which
// the system clock frequency follows, and the per-module clock gates (RCGCx) with their ready flags
// (PRx).
#pragma once

#include <cstdint>

#include "sim/core/bus.hpp"
#include "sim/core/registers.hpp"
#include "sim/core/system_clock.hpp"

namespace sim {

namespace sysctl_reg {
inline constexpr std::uint32_t BASE = 0x400FE000;
inline constexpr std::uint32_t RIS = 0x050;
inline constexpr std::uint32_t MISC = 0x058;
inline constexpr std::uint32_t RCC = 0x060;
inline constexpr std::uint32_t GPIOHBCTL = 0x06C;
inline constexpr std::uint32_t RCC2 = 0x070;
inline constexpr std::uint32_t RCGC0 = 0x100;
inline constexpr std::uint32_t RCGC1 = 0x104;
inline constexpr std::uint32_t RCGC2 = 0x108;
inline constexpr std::uint32_t RCGC_BLOCK = 0x600;  // RCGCWD .. RCGCWTIMER
inline constexpr std::uint32_t PR_BLOCK = 0xA00;    // PRWD .. PRWTIMER, at the same places
inline constexpr std::uint32_t RCGCTIMER = 0x604;
inline constexpr std::uint32_t RCGCGPIO = 0x608;
inline constexpr std::uint32_t RCGCUART = 0x618;
inline constexpr std::uint32_t RCGCSSI = 0x61C;
inline constexpr std::uint32_t RCGCI2C = 0x620;
inline constexpr std::uint32_t RCGCADC = 0x638;
inline constexpr std::uint32_t RCC_RESET = 0x078E3AD1;
inline constexpr std::uint32_t RCC2_RESET = 0x07C06810;

// A module's clock gate (RCGCx) and its ready flags (PRx, which follow the gate on this board),
// with the bits of the modules the part has.
consteval Register gate(std::uint32_t offset, std::string_view name, std::uint32_t modules) {
    return rw(offset, name, 0, modules);
}
consteval Register ready(std::uint32_t offset, std::string_view name) {
    return ro(offset, name).hooked(kReadHook);
}

inline constexpr auto kRegisters = declare_registers({
    unmodelled(0x000, "DID0"),
    unmodelled(0x004, "DID1"),
    // No oscillator or PLL of the board raises a system control interrupt.
    ro(RIS, "RIS"),
    unmodelled(0x054, "IMC"),
    w1c(MISC, "MISC", 0, 0x000005C8),
    unmodelled(0x05C, "RESC"),
    // Every bit written is kept: the clock set-up reads RCC back and changes fields in place.
    rw(RCC, "RCC", RCC_RESET, 0xFFFFFFFF).hooked(kWriteHook),
    rw(GPIOHBCTL, "GPIOHBCTL", 0, 0x000001FF),
    rw(RCC2, "RCC2", RCC2_RESET, 0xFFFFFFFF).hooked(kWriteHook),
    unmodelled(0x07C, "MOSCCTL"),
    rw(RCGC0, "RCGC0", 0, 0xFFFFFFFF),
    rw(RCGC1, "RCGC1", 0, 0xFFFFFFFF),
    rw(RCGC2, "RCGC2", 0, 0xFFFFFFFF),
    unmodelled(0x160, "PLLFREQ0"),
    unmodelled(0x164, "PLLFREQ1"),
    unmodelled(0x168, "PLLSTAT"),
    unmodelled(0x308, "PPGPIO"),
    unmodelled(0x508, "SRGPIO"),
    gate(0x600, "RCGCWD", 0x03),
    gate(RCGCTIMER, "RCGCTIMER", 0x3F),
    gate(RCGCGPIO, "RCGCGPIO", 0x3FF),
    gate(0x60C, "RCGCDMA", 0x01),
    gate(0x614, "RCGCHIB", 0x01),
    gate(RCGCUART, "RCGCUART", 0xFF),
    gate(RCGCSSI, "RCGCSSI", 0x0F),
    gate(RCGCI2C, "RCGCI2C", 0x3F),
    gate(0x628, "RCGCUSB", 0x01),
    gate(0x634, "RCGCCAN", 0x03),
    gate(RCGCADC, "RCGCADC", 0x03),
    gate(0x63C, "RCGCACMP", 0x01),
    gate(0x640, "RCGCPWM", 0x03),
    gate(0x644, "RCGCQEI", 0x03),
    gate(0x658, "RCGCEEPROM", 0x01),
    gate(0x65C, "RCGCWTIMER", 0x3F),
    ready(0xA00, "PRWD"),
    ready(0xA04, "PRTIMER"),
    ready(0xA08, "PRGPIO"),
    ready(0xA0C, "PRDMA"),
    ready(0xA14, "PRHIB"),
    ready(0xA18, "PRUART"),
    ready(0xA1C, "PRSSI"),
    ready(0xA20, "PRI2C"),
    ready(0xA28, "PRUSB"),
    ready(0xA34, "PRCAN"),
    ready(0xA38, "PRADC"),
    ready(0xA3C, "PRACMP"),
    ready(0xA40, "PRPWM"),
    ready(0xA44, "PRQEI"),
    ready(0xA58, "PREEPROM"),
    ready(0xA5C, "PRWTIMER"),
});
}  // namespace sysctl_reg

class SysCtl final : public RegisterModel<SysCtl, sysctl_reg::kRegisters>,
                     public SystemClockSource {
  public:
    // Crystal on the main-oscillator pins; the terminal runs from the internal oscillator, so an
    // unpopulated crystal (0) only matters if firmware selects the main oscillator.
    explicit SysCtl(std::uint32_t crystal_hz = 0) : crystal_hz_(crystal_hz) {}

    void visit_state(StateArchive& archive) {
        visit_registers(archive);
        archive.value(clock_writes_);
    }

    // System clock frequency in Hz that RCC/RCC2 select now.
    std::uint32_t frequency() const;
    std::uint32_t system_clock_hz() const override { return frequency(); }

    // Clock gate of one module: `rcgc_offset` is its RCGCx register (0x600..0x65C), `bit` its
    // index.
    bool clock_enabled(std::uint32_t rcgc_offset, unsigned bit) const {
        return ((*clock_gate(rcgc_offset, bit).word >> bit) & 1u) != 0;
    }
    // The same gate as the bus reads it on every access: the RCGCx word and the module's bit.
    ClockGate clock_gate(std::uint32_t rcgc_offset, unsigned bit) const;

    std::uint32_t rcc() const { return reg(kRcc); }
    std::uint32_t rcc2() const { return reg(kRcc2); }
    // Number of writes to RCC or RCC2 (a clock set-up), for tests of the start-up order.
    unsigned clock_writes() const { return clock_writes_; }

  private:
    friend class RegisterModel<SysCtl, sysctl_reg::kRegisters>;
    static constexpr std::uint8_t kRcc = slot(sysctl_reg::RCC);
    static constexpr std::uint8_t kRcc2 = slot(sysctl_reg::RCC2);

    // PRx: a module reports ready as soon as its clock gate is open.
    std::uint32_t read_hook(std::uint8_t slot, std::uint32_t offset);
    void write_hook(std::uint8_t slot, std::uint32_t offset, std::uint32_t value);

    std::uint32_t crystal_hz_;
    unsigned clock_writes_ = 0;
};

}  // namespace sim
