#include "sim/mcu/dwt.hpp"

namespace sim {

std::uint32_t Dwt::cycles() const {
    if (!counting()) {
        return start_value_;
    }
    return static_cast<std::uint32_t>(start_value_ + (clock_.now() - started_at_));  // wraps
}

void Dwt::restart(std::uint32_t from) {
    start_value_ = from;
    started_at_ = clock_.now();
}

void Dwt::set_trace_enabled(bool enabled) {
    const std::uint32_t now = cycles();
    trace_enabled_ = enabled;
    restart(now);
}

std::uint32_t Dwt::read_hook(std::uint8_t /*slot*/, std::uint32_t /*offset*/) {
    return cycles();  // DWT_CYCCNT
}

void Dwt::write_hook(std::uint8_t slot, std::uint32_t /*offset*/, std::uint32_t value) {
    if (slot == kCyccnt) {
        restart(value);
        return;
    }
    const std::uint32_t now = cycles();  // DWT_CTRL: the count goes on from where it stands
    store(kCtrl, value);
    restart(now);
}

}  // namespace sim
