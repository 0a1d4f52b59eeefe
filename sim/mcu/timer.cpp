#include "sim/mcu/timer.hpp"

namespace sim {

using namespace timer_reg;

// At a system clock of 16 MHz a timer tick is one processor cycle of virtual time.
std::uint64_t Timer::cycles_for(std::uint64_t ticks) const {
    const std::uint64_t hz = system_clock_.system_clock_hz();
    if (hz == Clock::kHz || hz == 0) {
        return ticks;
    }
    return (ticks * Clock::kHz + hz - 1) / hz;
}

std::uint64_t Timer::ticks_in(std::uint64_t cycles) const {
    const std::uint64_t hz = system_clock_.system_clock_hz();
    if (hz == Clock::kHz || hz == 0) {
        return cycles;
    }
    return cycles * hz / Clock::kHz;
}

bool Timer::mode_counts() const {
    const std::uint32_t mode = reg(kTamr) & TAMR_MODE;
    return reg(kCfg) == CFG_32_BIT && (mode == TAMR_ONE_SHOT || mode == TAMR_PERIODIC) &&
           (reg(kTamr) & TAMR_TACDIR) == 0;
}

std::uint32_t Timer::value() const {
    if (!counting_) {
        return held_;
    }
    const std::uint64_t now = clock_.now();
    if (now < period_start_) {
        return 0;  // the cycle of the time-out: the reload follows on the next one
    }
    return static_cast<std::uint32_t>(start_value_ - ticks_in(now - period_start_));
}

void Timer::start(std::uint32_t from) {
    counting_ = true;
    start_value_ = from;
    period_start_ = clock_.now();
    schedule_timeout();
}

void Timer::stop() {
    held_ = value();
    counting_ = false;
    ++generation_;
}

void Timer::schedule_timeout() {
    clock_.schedule_at(period_start_ + cycles_for(start_value_), *this, ++generation_);
}

void Timer::clock_event(std::uint64_t generation) {
    if (generation == generation_) {
        timeout();
    }
}

void Timer::timeout() {
    ++timeouts_;
    reg(kRis) |= TATO;
    update_lines();
    if ((reg(kTamr) & TAMR_MODE) == TAMR_ONE_SHOT) {
        held_ = reg(kTailr);
        counting_ = false;
        reg(kCtl) &= ~CTL_TAEN;
        ++generation_;
        return;
    }
    start_value_ = reg(kTailr);
    period_start_ = clock_.now() + cycles_for(1);
    schedule_timeout();
}

void Timer::update_lines() {
    const std::uint32_t masked = reg(kRis) & reg(kImr);
    line_a_.set((masked & TIMER_A_SOURCES) != 0);
    line_b_.set((masked & TIMER_B_SOURCES) != 0);
}

std::uint32_t Timer::read_hook(std::uint8_t slot, std::uint32_t /*offset*/) {
    if (slot == kMis) {
        return reg(kRis) & reg(kImr);
    }
    return value();  // TAR and TAV
}

void Timer::write_hook(std::uint8_t slot, std::uint32_t /*offset*/, std::uint32_t value) {
    switch (slot) {
        case kCfg:
        case kTamr:
            store(slot, value);
            // A change of configuration that leaves no mode the model counts in stops the count.
            if (counting_ && !mode_counts()) {
                stop();
            }
            return;
        case kCtl: {
            const bool was_on = (reg(kCtl) & CTL_TAEN) != 0;
            store(kCtl, value);
            const bool on = (reg(kCtl) & CTL_TAEN) != 0;
            if (on && !was_on && mode_counts()) {
                start(held_);
            } else if (!on && counting_) {
                stop();
            }
            return;
        }
        case kImr:
            store(kImr, value);
            update_lines();
            return;
        case kIcr:
            reg(kRis) &= ~value;
            update_lines();
            return;
        case kTailr:
            reg(kTailr) = value;
            if (!counting_) {
                held_ = value;
            } else if ((reg(kTamr) & TAMR_TAILD) == 0) {
                // Counting resumes from the new value on the next cycle.
                start_value_ = value;
                period_start_ = clock_.now() + cycles_for(1);
                schedule_timeout();
            }
            return;
        case kTav:
            if (counting_) {
                start(value);
            } else {
                held_ = value;
            }
            return;
        default:
            return;
    }
}

}  // namespace sim
