// Register model of the processor's data watchpoint and trace unit (DWT, its own 4 KB page at
// 0xE0001000), as far as a program times itself with it: the cycle counter.
//
// DWT_CYCCNT counts processor cycles while both TRCENA (DEMCR bit 24, sim/mcu/debug_control.hpp)
// and CYCCNTENA (DWT_CTRL bit 0) are set; it wraps at 32 bits, and a write sets it. It is worked
// out from the board clock when read: the board clock counts the processor cycles the runner
// charges (the host runner's costs of accesses and waits, the emulator's cycles per instruction),
// so the counter counts those. With TRCENA clear the registers still read and write; the counter
// only holds.
//
// DWT_CTRL: CYCCNTENA is the one writable bit (the sampling, event and tap controls are not
// modelled and read 0); NUMCOMP (bits 31:28) reads 4, the Cortex-M4's four comparators, and the
// NOTRCPKT, NOEXTTRIG, NOCYCCNT and NOPRFCNT bits (27:24) read 0, the features present. The
// profiling counters, the program counter sample and the comparators are declared but not modelled.
// The counter reads 0 after power-up (unknown on the chip).
#pragma once

#include <cstdint>

#include "sim/core/clock.hpp"
#include "sim/core/registers.hpp"

namespace sim {

namespace dwt_reg {
inline constexpr std::uint32_t CTRL = 0x000;
inline constexpr std::uint32_t CYCCNT = 0x004;

inline constexpr std::uint32_t CTRL_CYCCNTENA = 1u << 0;
inline constexpr std::uint32_t CTRL_NUMCOMP_FOUR = 4u << 28;

inline constexpr auto kRegisters = declare_registers({
    rw(CTRL, "DWT_CTRL", CTRL_NUMCOMP_FOUR, CTRL_CYCCNTENA).hooked(kWriteHook),
    rw(CYCCNT, "DWT_CYCCNT", 0, 0xFFFFFFFF).hooked(kReadWriteHook),
    unmodelled(0x008, "DWT_CPICNT"),
    unmodelled(0x00C, "DWT_EXCCNT"),
    unmodelled(0x010, "DWT_SLEEPCNT"),
    unmodelled(0x014, "DWT_LSUCNT"),
    unmodelled(0x018, "DWT_FOLDCNT"),
    unmodelled(0x01C, "DWT_PCSR"),
    unmodelled(0x020, "DWT_COMP0"),
    unmodelled(0x024, "DWT_MASK0"),
    unmodelled(0x028, "DWT_FUNCTION0"),
    unmodelled(0x030, "DWT_COMP1"),
    unmodelled(0x034, "DWT_MASK1"),
    unmodelled(0x038, "DWT_FUNCTION1"),
    unmodelled(0x040, "DWT_COMP2"),
    unmodelled(0x044, "DWT_MASK2"),
    unmodelled(0x048, "DWT_FUNCTION2"),
    unmodelled(0x050, "DWT_COMP3"),
    unmodelled(0x054, "DWT_MASK3"),
    unmodelled(0x058, "DWT_FUNCTION3"),
});
}  // namespace dwt_reg

class Dwt final : public RegisterModel<Dwt, dwt_reg::kRegisters> {
  public:
    explicit Dwt(const Clock& clock) : clock_(clock) {}
    Dwt(const Dwt&) = delete;
    Dwt& operator=(const Dwt&) = delete;

    // TRCENA, as the debug registers tell it.
    void set_trace_enabled(bool enabled);
    void visit_state(StateArchive& archive) {
        visit_registers(archive);
        archive.values(trace_enabled_, start_value_, started_at_);
    }
    bool counting() const { return trace_enabled_ && (reg(kCtrl) & dwt_reg::CTRL_CYCCNTENA) != 0; }
    // DWT_CYCCNT now.
    std::uint32_t cycles() const;

  private:
    friend class RegisterModel<Dwt, dwt_reg::kRegisters>;
    static constexpr std::uint8_t kCtrl = slot(dwt_reg::CTRL);
    static constexpr std::uint8_t kCyccnt = slot(dwt_reg::CYCCNT);

    std::uint32_t read_hook(std::uint8_t slot, std::uint32_t offset);
    void write_hook(std::uint8_t slot, std::uint32_t offset, std::uint32_t value);
    // Holds the count now and starts it again from here (after a change of what gates it).
    void restart(std::uint32_t from);

    const Clock& clock_;
    bool trace_enabled_ = false;
    // The counter held `start_value_` at board cycle `started_at_` and has counted every cycle
    // since while counting(); while not, it holds `start_value_`.
    std::uint32_t start_value_ = 0;
    std::uint64_t started_at_ = 0;
};

}  // namespace sim
