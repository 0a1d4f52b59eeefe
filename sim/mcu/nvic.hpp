// Register model of the interrupt controller (the NVIC in the processor's system control space) and
// the processor's interrupt mask (PRIMASK).
//
// A peripheral model drives the level of its interrupt line; the line makes its input pending while
// it is high, and software can pend and unpend an input through the register interface as well. The
// system timer (sim/mcu/systick.hpp) pends the SysTick exception, vector position 15, a system
// exception with no enable bit of its own. An exception is delivered when it is pending (and, for a
// peripheral input, enabled), the mask is open and no handler runs: every exception stays at the
// reset priority, so a handler is never pre-empted, and of two due together the lower vector
// position goes first (SysTick before every peripheral input), as on the processor. Entering a
// handler clears the pending state; a line still high when the handler returns makes the input
// pending again.
//
// The priority registers read back what was written but order nothing, since the firmware never
// changes a priority. Of the rest of the system control space the vector table offset and the
// coprocessor access register are kept; SysTick (0xE000E010..0xE000E01F) and the debug registers
// (0xE000EDF0..0xE000EDFF, sim/mcu/debug_control.hpp) are models of their own, mapped over those
// words of this page; the interrupt control and state register (so also SysTick's pend and unpend
// bits), the system handler priorities, the fault status and the FPU's registers are declared but
// not modelled.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "sim/core/registers.hpp"

namespace sim {

namespace nvic_reg {
inline constexpr std::uint32_t BASE = 0xE000E000;  // system control space, one 4 KB page
inline constexpr std::uint32_t EN0 = 0x100;        // EN0..EN4: write 1 = enable, read = enabled
inline constexpr std::uint32_t DIS0 = 0x180;       // DIS0..DIS4: write 1 = disable, read = enabled
inline constexpr std::uint32_t PEND0 = 0x200;      // PEND0..PEND4: write 1 = pend, read = pending
inline constexpr std::uint32_t UNPEND0 = 0x280;    // UNPEND0..UNPEND4: write 1 = unpend
inline constexpr std::uint32_t ACTIVE0 = 0x300;    // ACTIVE0..ACTIVE4: read-only
inline constexpr std::uint32_t PRI0 = 0x400;       // PRI0..PRI34: one byte per input
inline constexpr std::uint32_t SWTRIG = 0xF00;     // write an input number to pend it
inline constexpr std::uint32_t VTABLE = 0xD08;     // the vector table's address
inline constexpr std::uint32_t CPAC = 0xD88;       // coprocessor access (the FPU's)

inline constexpr auto kRegisters = declare_registers({
    unmodelled(0x008, "ACTLR"),
    rw(EN0, "EN", 0, 0xFFFFFFFF).array(5).hooked(kReadWriteHook),
    rw(DIS0, "DIS", 0, 0xFFFFFFFF).array(5).hooked(kReadWriteHook),
    rw(PEND0, "PEND", 0, 0xFFFFFFFF).array(5).hooked(kReadWriteHook),
    rw(UNPEND0, "UNPEND", 0, 0xFFFFFFFF).array(5).hooked(kReadWriteHook),
    ro(ACTIVE0, "ACTIVE").array(5).hooked(kReadHook),
    // Three priority bits per input, in the top of each byte; kept, ordering nothing.
    rw(PRI0, "PRI", 0, 0xE0E0E0E0).array(35),
    unmodelled(0xD00, "CPUID"),
    unmodelled(0xD04, "INTCTRL"),
    rw(VTABLE, "VTABLE", 0, 0xFFFFFC00),
    unmodelled(0xD0C, "APINT"),
    unmodelled(0xD10, "SYSCTRL"),
    unmodelled(0xD14, "CFGCTRL"),
    unmodelled(0xD18, "SYSPRI1"),
    unmodelled(0xD1C, "SYSPRI2"),
    unmodelled(0xD20, "SYSPRI3"),
    unmodelled(0xD24, "SYSHNDCTRL"),
    unmodelled(0xD28, "FAULTSTAT"),
    unmodelled(0xD2C, "HFAULTSTAT"),
    unmodelled(0xD34, "MMADDR"),
    unmodelled(0xD38, "FAULTADDR"),
    rw(CPAC, "CPAC", 0, 0x00F00000),
    wo(SWTRIG, "SWTRIG", 0xFF).hooked(kWriteHook),
    unmodelled(0xF34, "FPCC"),
    unmodelled(0xF38, "FPCA"),
    unmodelled(0xF3C, "FPDSC"),
});
}  // namespace nvic_reg

class Nvic final : public RegisterModel<Nvic, nvic_reg::kRegisters> {
  public:
    // Peripheral inputs of the TM4C123GH6PZ: 0..138 (vector positions 16..154).
    static constexpr unsigned kInputs = 139;
    // Vector positions of the exceptions the model delivers: SysTick, and peripheral input n at
    // n + 16.
    static constexpr unsigned kSysTickPosition = 15;
    static constexpr unsigned kFirstPeripheralPosition = 16;

    // The level of a peripheral's interrupt line (inputs beyond kInputs are ignored).
    void set_line(unsigned input, bool raised);

    void visit_state(StateArchive& archive) {
        visit_registers(archive);
        archive.values(enabled_, pending_, lines_, active_, systick_pending_, masked_, maybe_due_,
                       may_deliver_, deliveries_, systick_deliveries_);
    }
    bool line(unsigned input) const { return test(lines_, input); }

    bool enabled(unsigned input) const { return test(enabled_, input); }
    bool pending(unsigned input) const;
    bool active(unsigned input) const {
        return active_ && *active_ == input + kFirstPeripheralPosition;
    }

    // The SysTick exception: pended by the system timer when its count reaches 0 with its interrupt
    // enabled; entering its handler clears it.
    void pend_systick() {
        systick_pending_ = true;
        refresh_due();
    }
    bool systick_pending() const { return systick_pending_; }

    // PRIMASK: while set, no interrupt is taken. It is clear after reset.
    bool masked() const { return masked_; }
    void set_masked(bool masked) {
        masked_ = masked;
        refresh_may_deliver();
    }

    // The vector position of the exception to deliver now, if any: pending (a peripheral input also
    // enabled), mask open, no handler running. Asked after every register access, so the common
    // answer (nothing) comes from one cached flag.
    std::optional<unsigned> deliverable() const {
        if (!may_deliver_) {
            return std::nullopt;
        }
        return first_due();
    }
    // False when deliverable() has nothing for certain: nothing pending (no input both enabled and
    // pending or raised, no SysTick), or the mask closed, or a handler running.
    bool may_deliver() const { return may_deliver_; }
    // Whether any exception is pending (an input pending or its line high, and enabled), mask and
    // handlers aside: a quick test that an emulator asks before every instruction.
    bool any_enabled_pending() const { return maybe_due_; }
    // The processor enters the handler at vector `position` (the SysTick exception or a peripheral
    // input; its pending state clears) and later returns from it.
    void enter(unsigned position);
    void leave();
    bool handler_running() const { return active_.has_value(); }

    // Number of handler entries per input, and of the SysTick handler, for tests and run summaries.
    std::uint64_t deliveries(unsigned input) const {
        return input < kInputs ? deliveries_[input] : 0;
    }
    std::uint64_t systick_deliveries() const { return systick_deliveries_; }

  private:
    friend class RegisterModel<Nvic, nvic_reg::kRegisters>;
    static constexpr std::uint8_t kEn0 = slot(nvic_reg::EN0);
    static constexpr std::uint8_t kDis0 = slot(nvic_reg::DIS0);
    static constexpr std::uint8_t kPend0 = slot(nvic_reg::PEND0);
    static constexpr std::uint8_t kUnpend0 = slot(nvic_reg::UNPEND0);
    static constexpr std::uint8_t kActive0 = slot(nvic_reg::ACTIVE0);
    static constexpr std::uint8_t kSwtrig = slot(nvic_reg::SWTRIG);

    std::uint32_t read_hook(std::uint8_t slot, std::uint32_t offset);
    void write_hook(std::uint8_t slot, std::uint32_t offset, std::uint32_t value);

    static constexpr unsigned kWords = (kInputs + 31) / 32;
    using Bits = std::array<std::uint32_t, kWords>;

    static bool test(const Bits& bits, unsigned input) {
        return input < kInputs && ((bits[input / 32] >> (input % 32)) & 1u) != 0;
    }
    static void assign(Bits& bits, unsigned input, bool value);
    // The valid input bits of register word `word` (the last word has only 11 inputs).
    static std::uint32_t valid_mask(unsigned word);
    std::uint32_t pending_word(unsigned word) const;
    // The peripheral input whose handler runs, if one does.
    std::optional<unsigned> active_input() const;
    std::optional<unsigned> first_due() const;
    // Recomputes maybe_due_ after a change of the enabled, pending or line bits.
    void refresh_due();
    void refresh_may_deliver() { may_deliver_ = maybe_due_ && !masked_ && !active_; }

    Bits enabled_{};
    Bits pending_{};
    Bits lines_{};
    std::optional<unsigned> active_;  // the vector position of the handler running
    bool systick_pending_ = false;
    bool masked_ = false;
    // SysTick is pending, or some input is enabled and pending or has its line high (whether or
    // not a handler runs).
    bool maybe_due_ = false;
    bool may_deliver_ = false;  // maybe_due_, the mask open and no handler running
    std::array<std::uint64_t, kInputs> deliveries_{};
    std::uint64_t systick_deliveries_ = 0;
};

// A peripheral's interrupt output, wired to one input of the interrupt controller.
class InterruptLine {
  public:
    InterruptLine(Nvic& nvic, unsigned input) : nvic_(&nvic), input_(input) {}
    void set(bool raised) { nvic_->set_line(input_, raised); }
    unsigned input() const { return input_; }

  private:
    Nvic* nvic_;
    unsigned input_;
};

}  // namespace sim
