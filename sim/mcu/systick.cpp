#include "sim/mcu/systick.hpp"

namespace sim {

std::uint64_t SysTick::cycles_per_tick() const {
    return (reg(kCtrl) & systick_reg::STCTRL_CLK_SRC) != 0 ? 1 : kPioscQuarterCycles;
}

// Ticks fall on the board cycles that are multiples of cycles_per_tick(), so the ticks between two
// cycles add up however often the counter is settled in between.
void SysTick::settle() {
    const std::uint64_t now = clock_.now();
    if (enabled()) {
        const std::uint64_t per_tick = cycles_per_tick();
        count(now / per_tick - settled_at_ / per_tick);
    }
    settled_at_ = now;
}

void SysTick::count(std::uint64_t ticks) {
    const std::uint64_t from = reg(kCurrent);
    if (ticks == 0) {
        return;
    }
    if (ticks <= from) {
        reg(kCurrent) = static_cast<std::uint32_t>(from - ticks);
        if (ticks == from) {
            count_flag_ = true;
            ++wraps_;
        }
        return;
    }
    // The counter reaches 0 after `from` ticks (a wrap unless it started there), loads the reload
    // value on the next, and then wraps every reload + 1 ticks.
    const std::uint64_t reload = reg(kReload);
    const std::uint64_t after_zero = ticks - from;
    const std::uint64_t wraps = (from != 0 ? 1 : 0) + (reload != 0 ? after_zero / (reload + 1) : 0);
    reg(kCurrent) = static_cast<std::uint32_t>(reload - (after_zero - 1) % (reload + 1));
    if (wraps != 0) {
        count_flag_ = true;
        wraps_ += wraps;
    }
}

std::uint64_t SysTick::ticks_to_wrap() const {
    const std::uint64_t current = reg(kCurrent);
    if (current != 0) {
        return current;
    }
    const std::uint64_t reload = reg(kReload);
    return reload != 0 ? reload + 1 : 0;
}

void SysTick::reschedule() {
    constexpr std::uint32_t kCountsAndInterrupts =
        systick_reg::STCTRL_ENABLE | systick_reg::STCTRL_INTEN;
    ++generation_;
    if ((reg(kCtrl) & kCountsAndInterrupts) == kCountsAndInterrupts) {
        schedule_wrap();
    }
}

void SysTick::schedule_wrap() {
    const std::uint64_t ticks = ticks_to_wrap();
    if (ticks == 0) {
        return;
    }
    const std::uint64_t per_tick = cycles_per_tick();
    clock_.schedule_at((settled_at_ / per_tick + ticks) * per_tick, *this, ++generation_);
}

void SysTick::clock_event(std::uint64_t generation) {
    if (generation == generation_) {
        settle();
        nvic_.pend_systick();
        schedule_wrap();
    }
}

std::uint32_t SysTick::read_hook(std::uint8_t slot, std::uint32_t /*offset*/) {
    settle();
    if (slot == kCtrl) {
        const std::uint32_t value = reg(kCtrl) | (count_flag_ ? systick_reg::STCTRL_COUNT : 0u);
        count_flag_ = false;
        return value;
    }
    return reg(kCurrent);
}

void SysTick::write_hook(std::uint8_t slot, std::uint32_t /*offset*/, std::uint32_t value) {
    settle();
    if (slot == kCurrent) {
        reg(kCurrent) = 0;
        count_flag_ = false;
    } else {
        store(slot, value);  // STCTRL's enables and clock source, or STRELOAD
    }
    reschedule();
}

}  // namespace sim
