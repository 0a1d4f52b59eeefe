// Register model of the processor's system timer (SysTick), four words of the system control space
// at 0xE000E010, as the ARMv7-M architecture defines it:
// - a 24-bit counter (STCURRENT) that counts down while ENABLE (STCTRL bit 0) is set, at the
//   processor clock when CLK_SRC (bit 2) is set, else at the precision internal oscillator divided
//   by four (4 MHz);
// - the tick that takes the counter from 1 to 0 sets COUNT (bit 16) and, with INTEN (bit 1) set,
//   pends the SysTick exception (vector position 15) in the interrupt controller; the tick after it
//   loads STRELOAD, so with the counter running wraps are STRELOAD + 1 ticks apart;
// - a counter at 0 loads STRELOAD on its next tick (so also after a write of STCURRENT, or when
//   ENABLE rises with the counter at 0); with STRELOAD = 0 it stays at 0 and never wraps again;
// - reading STCTRL clears COUNT; writing STCURRENT (any value) clears the counter and COUNT and
// pends
//   nothing; a new STRELOAD takes effect at the next reload.
//
// The counter is worked out from the board clock when it is read, not ticked: a clock event is
// scheduled only while INTEN and ENABLE are both set, at the next wrap, so that the exception pends
// at its very cycle. Time: the board clock counts the processor's cycles at 16 MHz (both runners
// charge them so, whatever the clock registers say), and the processor clock is that clock; the
// oscillator's quarter ticks on every fourth cycle of it, counted from power-up (a divider that
// runs free, whatever the counter does). STRELOAD and STCURRENT are unknown after a reset on the
// chip; the model starts them at 0. The calibration word at 0xE000E01C, which the microcontroller's
// data sheet does not list, is left undeclared.
#pragma once

#include <cstdint>

#include "sim/core/clock.hpp"
#include "sim/core/registers.hpp"
#include "sim/mcu/nvic.hpp"

namespace sim {

namespace systick_reg {
inline constexpr std::uint32_t STCTRL = 0x0;
inline constexpr std::uint32_t STRELOAD = 0x4;
inline constexpr std::uint32_t STCURRENT = 0x8;

inline constexpr std::uint32_t STCTRL_ENABLE = 1u << 0;
inline constexpr std::uint32_t STCTRL_INTEN = 1u << 1;
inline constexpr std::uint32_t STCTRL_CLK_SRC = 1u << 2;  // 1 = processor clock, 0 = PIOSC / 4
inline constexpr std::uint32_t STCTRL_COUNT = 1u << 16;
inline constexpr std::uint32_t COUNTER_BITS = 0x00FFFFFF;

inline constexpr auto kRegisters = declare_registers({
    rw(STCTRL, "STCTRL", 0, STCTRL_ENABLE | STCTRL_INTEN | STCTRL_CLK_SRC)
        .hooked(kReadWriteHook)
        .read_changes(),  // a read clears COUNT
    rw(STRELOAD, "STRELOAD", 0, COUNTER_BITS).hooked(kWriteHook),
    rw(STCURRENT, "STCURRENT", 0, COUNTER_BITS).hooked(kReadWriteHook),
});
}  // namespace systick_reg

class SysTick final : public RegisterModel<SysTick, systick_reg::kRegisters>,
                      public ClockEventOwner {
  public:
    // Processor cycles per tick of the oscillator's quarter (16 MHz / 4 MHz).
    static constexpr std::uint64_t kPioscQuarterCycles = 4;

    // cppcheck-suppress uninitMemberVar ; count is a member function, not a variable
    SysTick(Clock& clock, Nvic& nvic) : clock_(clock), nvic_(nvic) { clock_.adopt(*this); }
    SysTick(const SysTick&) = delete;
    SysTick& operator=(const SysTick&) = delete;

    // The counter now, as STCURRENT reads.
    std::uint32_t value() {
        settle();
        return reg(kCurrent);
    }
    bool enabled() const { return (reg(kCtrl) & systick_reg::STCTRL_ENABLE) != 0; }
    // Wraps (counts from 1 to 0) since power-up, COUNT's reads aside.
    std::uint64_t wraps() {
        settle();
        return wraps_;
    }

    void clock_event(std::uint64_t generation) override;
    void visit_state(StateArchive& archive) {
        visit_registers(archive);
        archive.values(settled_at_, count_flag_, wraps_, generation_);
    }

  private:
    friend class RegisterModel<SysTick, systick_reg::kRegisters>;
    static constexpr std::uint8_t kCtrl = slot(systick_reg::STCTRL);
    static constexpr std::uint8_t kReload = slot(systick_reg::STRELOAD);
    static constexpr std::uint8_t kCurrent = slot(systick_reg::STCURRENT);

    std::uint32_t read_hook(std::uint8_t slot, std::uint32_t offset);
    void write_hook(std::uint8_t slot, std::uint32_t offset, std::uint32_t value);

    std::uint64_t cycles_per_tick() const;
    // Brings the counter and COUNT up to the board clock's cycle.
    void settle();
    // Counts `ticks` down from the settled counter, through its reloads.
    void count(std::uint64_t ticks);
    // Ticks after the last settled cycle until the counter next counts from 1 to 0 (0: never).
    std::uint64_t ticks_to_wrap() const;
    // Drops a scheduled wrap and, with ENABLE and INTEN set, schedules the next.
    void reschedule();
    void schedule_wrap();

    Clock& clock_;
    Nvic& nvic_;
    // The counter (STCURRENT's slot) holds its value as of this board cycle.
    std::uint64_t settled_at_ = 0;  // the board cycle the counter was last brought up to
    bool count_flag_ = false;
    std::uint64_t wraps_ = 0;
    std::uint64_t generation_ = 0;  // invalidates a scheduled wrap when the count changes course
};

}  // namespace sim
