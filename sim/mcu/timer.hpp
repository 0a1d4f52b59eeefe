// Register model of a 16/32-bit general-purpose timer (GPTM), as far as the firmware uses one:
// timer A in full-width (32-bit) mode, periodic or one-shot, counting down at the system clock,
// with its time-out interrupt. One tick of the system clock lasts 16 MHz / system clock processor
// cycles of virtual time (one at 16 MHz); the rate is read whenever the count is worked out.
//
// Counting, as the model implements it:
// - The counter starts from its current value when TAEN rises; writing TAILR while the timer is off
//   loads the counter as well, so the first period after set-up is TAILR + 1 cycles like every
//   other.
// - The time-out falls on the cycle the counter reaches 0: TATORIS is set and the counter reloads
//   TAILR on the next cycle, so time-outs are TAILR + 1 cycles apart. A one-shot timer then stops
//   and clears TAEN.
// - TAILR written while counting takes effect on the next cycle, or at the next time-out when TAILD
//   (TAMR bit 8) is set. A write of TAV loads the counter.
// - RIS bits stay set until written to ICR; the interrupt line of timer A is high while a timer-A
// bit
//   is set in both RIS and IMR (timer B's line likewise for its bits).
// Split 16-bit modes, counting up, capture, PWM and RTC modes are recorded but do not count; timer
// B, the match, prescale and snapshot registers are declared but not modelled.
#pragma once

#include <cstdint>

#include "sim/core/clock.hpp"
#include "sim/core/registers.hpp"
#include "sim/core/system_clock.hpp"
#include "sim/mcu/nvic.hpp"

namespace sim {

namespace timer_reg {
inline constexpr std::uint32_t CFG = 0x000;
inline constexpr std::uint32_t TAMR = 0x004;
inline constexpr std::uint32_t TBMR = 0x008;
inline constexpr std::uint32_t CTL = 0x00C;
inline constexpr std::uint32_t IMR = 0x018;
inline constexpr std::uint32_t RIS = 0x01C;
inline constexpr std::uint32_t MIS = 0x020;
inline constexpr std::uint32_t ICR = 0x024;
inline constexpr std::uint32_t TAILR = 0x028;
inline constexpr std::uint32_t TBILR = 0x02C;
inline constexpr std::uint32_t TAR = 0x048;
inline constexpr std::uint32_t TAV = 0x050;

inline constexpr std::uint32_t CFG_32_BIT = 0x0;
inline constexpr std::uint32_t TAMR_MODE = 0x3;  // 1 = one-shot, 2 = periodic, 3 = capture
inline constexpr std::uint32_t TAMR_ONE_SHOT = 0x1;
inline constexpr std::uint32_t TAMR_PERIODIC = 0x2;
inline constexpr std::uint32_t TAMR_TACDIR = 1u << 4;  // count up
inline constexpr std::uint32_t TAMR_TAILD = 1u << 8;   // new TAILR at the next time-out
inline constexpr std::uint32_t CTL_TAEN = 1u << 0;
inline constexpr std::uint32_t TATO = 1u << 0;                // timer A time-out (RIS/IMR/MIS/ICR)
inline constexpr std::uint32_t TIMER_A_SOURCES = 0x0000001F;  // TATO, CAM, CAE, RTC, TAM
inline constexpr std::uint32_t TIMER_B_SOURCES = 0x00000F00;  // TBTO, CBM, CBE, TBM
inline constexpr std::uint32_t INTERRUPTS = 0x00010F1F;       // and WUE

inline constexpr auto kRegisters = declare_registers({
    rw(CFG, "GPTMCFG", 0, 0x7).hooked(kWriteHook),
    rw(TAMR, "GPTMTAMR", 0, 0xFFF).hooked(kWriteHook),
    rw(TBMR, "GPTMTBMR", 0, 0xFFF),
    rw(CTL, "GPTMCTL", 0, 0x6F7F).hooked(kWriteHook),
    unmodelled(0x010, "GPTMSYNC"),
    rw(IMR, "GPTMIMR", 0, INTERRUPTS).hooked(kWriteHook),
    ro(RIS, "GPTMRIS"),
    ro(MIS, "GPTMMIS").hooked(kReadHook),
    wo(ICR, "GPTMICR", INTERRUPTS).hooked(kWriteHook),
    rw(TAILR, "GPTMTAILR", 0xFFFFFFFF, 0xFFFFFFFF).hooked(kWriteHook),
    rw(TBILR, "GPTMTBILR", 0x0000FFFF, 0xFFFFFFFF),
    unmodelled(0x030, "GPTMTAMATCHR"),
    unmodelled(0x034, "GPTMTBMATCHR"),
    unmodelled(0x038, "GPTMTAPR"),
    unmodelled(0x03C, "GPTMTBPR"),
    unmodelled(0x040, "GPTMTAPMR"),
    unmodelled(0x044, "GPTMTBPMR"),
    ro(TAR, "GPTMTAR", 0xFFFFFFFF).hooked(kReadHook),
    unmodelled(0x04C, "GPTMTBR"),
    rw(TAV, "GPTMTAV", 0xFFFFFFFF, 0xFFFFFFFF).hooked(kReadWriteHook),
    unmodelled(0x054, "GPTMTBV"),
    unmodelled(0x058, "GPTMRTCPD"),
    unmodelled(0x05C, "GPTMTAPS"),
    unmodelled(0x060, "GPTMTBPS"),
    unmodelled(0x064, "GPTMTAPV"),
    unmodelled(0x068, "GPTMTBPV"),
    unmodelled(0xFC0, "GPTMPP"),
    unmodelled(0xFC8, "GPTMCC"),
});
}  // namespace timer_reg

class Timer final : public RegisterModel<Timer, timer_reg::kRegisters>, public ClockEventOwner {
  public:
    // The timer counts at `system_clock`.
    Timer(Clock& clock, const SystemClockSource& system_clock, InterruptLine line_a,
          InterruptLine line_b)
        : clock_(clock), system_clock_(system_clock), line_a_(line_a), line_b_(line_b) {
        clock_.adopt(*this);
    }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    bool counting() const { return counting_; }
    std::uint32_t load() const { return reg(kTailr); }
    std::uint32_t value() const;
    std::uint32_t raw_status() const { return reg(kRis); }
    // Time-outs of timer A since power-up.
    std::uint64_t timeouts() const { return timeouts_; }

    void clock_event(std::uint64_t generation) override;
    void visit_state(StateArchive& archive) {
        visit_registers(archive);
        archive.values(counting_, held_, start_value_, period_start_, generation_, timeouts_);
    }

  private:
    friend class RegisterModel<Timer, timer_reg::kRegisters>;
    static constexpr std::uint8_t kCfg = slot(timer_reg::CFG);
    static constexpr std::uint8_t kTamr = slot(timer_reg::TAMR);
    static constexpr std::uint8_t kCtl = slot(timer_reg::CTL);
    static constexpr std::uint8_t kImr = slot(timer_reg::IMR);
    static constexpr std::uint8_t kRis = slot(timer_reg::RIS);
    static constexpr std::uint8_t kMis = slot(timer_reg::MIS);
    static constexpr std::uint8_t kIcr = slot(timer_reg::ICR);
    static constexpr std::uint8_t kTailr = slot(timer_reg::TAILR);
    static constexpr std::uint8_t kTar = slot(timer_reg::TAR);
    static constexpr std::uint8_t kTav = slot(timer_reg::TAV);

    std::uint32_t read_hook(std::uint8_t slot, std::uint32_t offset);
    void write_hook(std::uint8_t slot, std::uint32_t offset, std::uint32_t value);
    bool mode_counts() const;
    // Virtual time (processor cycles) for `ticks` of the system clock, rounded up, and the whole
    // ticks in `cycles`.
    std::uint64_t cycles_for(std::uint64_t ticks) const;
    std::uint64_t ticks_in(std::uint64_t cycles) const;
    void start(std::uint32_t from);
    void stop();
    void schedule_timeout();
    void timeout();
    void update_lines();

    Clock& clock_;
    const SystemClockSource& system_clock_;
    InterruptLine line_a_;
    InterruptLine line_b_;

    // The counter: while stopped it holds `held_`; while counting it held `start_value_` at cycle
    // `period_start_` and has gone down by one per cycle since.
    bool counting_ = false;
    std::uint32_t held_ = 0xFFFFFFFF;
    std::uint32_t start_value_ = 0;
    std::uint64_t period_start_ = 0;
    std::uint64_t generation_ = 0;  // invalidates scheduled time-outs when the count restarts
    std::uint64_t timeouts_ = 0;
};

}  // namespace sim
