// Register model of the processor's debug registers in the system control space (four words at
// 0xE000EDF0), as far as a program reaches them: DEMCR's TRCENA (bit 24), the global enable of the
// data watchpoint and trace unit (sim/mcu/dwt.hpp), whose cycle counter counts only while it is
// set. TRCENA is DEMCR's one writable bit here (the vector catch and debug monitor bits concern a
// debugger and read 0); it is clear after power-up. The halting control and the core register
// transfer registers are declared but not modelled.
#pragma once

#include <cstdint>

#include "sim/core/registers.hpp"
#include "sim/mcu/dwt.hpp"

namespace sim {

namespace debug_reg {
inline constexpr std::uint32_t DEMCR = 0xC;

inline constexpr std::uint32_t DEMCR_TRCENA = 1u << 24;

inline constexpr auto kRegisters = declare_registers({
    unmodelled(0x0, "DHCSR"),
    unmodelled(0x4, "DCRSR"),
    unmodelled(0x8, "DCRDR"),
    rw(DEMCR, "DEMCR", 0, DEMCR_TRCENA).hooked(kWriteHook),
});
}  // namespace debug_reg

class DebugControl final : public RegisterModel<DebugControl, debug_reg::kRegisters> {
  public:
    explicit DebugControl(Dwt& dwt) : dwt_(dwt) {}
    DebugControl(const DebugControl&) = delete;
    DebugControl& operator=(const DebugControl&) = delete;

    void visit_state(StateArchive& archive) { visit_registers(archive); }

  private:
    friend class RegisterModel<DebugControl, debug_reg::kRegisters>;
    void write_hook(std::uint8_t slot, std::uint32_t /*offset*/, std::uint32_t value) {
        store(slot, value);
        dwt_.set_trace_enabled((reg(slot) & debug_reg::DEMCR_TRCENA) != 0);
    }

    Dwt& dwt_;
};

}  // namespace sim
