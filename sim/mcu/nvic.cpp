#include "sim/mcu/nvic.hpp"

#include <bit>

namespace sim {

namespace {

constexpr std::uint32_t kBankWords = 5;  // EN0..EN4 and the like: one word per 32 inputs
constexpr std::uint32_t kSwtrigInput = 0xFF;

}  // namespace

void Nvic::assign(Bits& bits, unsigned input, bool value) {
    if (input >= kInputs) {
        return;
    }
    const std::uint32_t bit = 1u << (input % 32);
    bits[input / 32] = value ? (bits[input / 32] | bit) : (bits[input / 32] & ~bit);
}

std::uint32_t Nvic::valid_mask(unsigned word) {
    const unsigned first = word * 32;
    if (first + 32 <= kInputs) {
        return 0xFFFFFFFFu;
    }
    return first >= kInputs ? 0u : (1u << (kInputs - first)) - 1u;
}

std::optional<unsigned> Nvic::active_input() const {
    if (!active_ || *active_ < kFirstPeripheralPosition) {
        return std::nullopt;
    }
    return *active_ - kFirstPeripheralPosition;
}

std::uint32_t Nvic::pending_word(unsigned word) const {
    std::uint32_t lines = lines_[word];
    const auto active = active_input();
    if (active && *active / 32 == word) {
        lines &=
            ~(1u << (*active % 32));  // a line re-pends its input only once the handler returns
    }
    return pending_[word] | lines;
}

bool Nvic::pending(unsigned input) const {
    return input < kInputs && ((pending_word(input / 32) >> (input % 32)) & 1u) != 0;
}

std::uint32_t Nvic::read_hook(std::uint8_t slot, std::uint32_t /*offset*/) {
    // Each bank holds one word per 32 inputs, in consecutive slots.
    if (slot >= kActive0) {
        const unsigned w = slot - kActive0;
        const auto active = active_input();
        return active && *active / 32 == w ? 1u << (*active % 32) : 0u;
    }
    if (slot >= kPend0) {
        return pending_word((slot - kPend0) % kBankWords);  // PEND and UNPEND
    }
    return enabled_[(slot - kEn0) % kBankWords];  // EN and DIS
}

void Nvic::write_hook(std::uint8_t slot, std::uint32_t /*offset*/, std::uint32_t value) {
    if (slot == kSwtrig) {
        assign(pending_, value & kSwtrigInput, true);
    } else if (slot >= kUnpend0) {
        pending_[slot - kUnpend0] &= ~value;
    } else if (slot >= kPend0) {
        const unsigned w = slot - kPend0;
        pending_[w] |= value & valid_mask(w);
    } else if (slot >= kDis0) {
        enabled_[slot - kDis0] &= ~value;
    } else {
        const unsigned w = slot - kEn0;
        enabled_[w] |= value & valid_mask(w);
    }
    refresh_due();
}

void Nvic::set_line(unsigned input, bool raised) {
    assign(lines_, input, raised);
    refresh_due();
}

void Nvic::refresh_due() {
    std::uint32_t due = 0;
    for (unsigned word = 0; word < kWords; ++word) {
        due |= (pending_[word] | lines_[word]) & enabled_[word];
    }
    maybe_due_ = systick_pending_ || due != 0;
    refresh_may_deliver();
}

std::optional<unsigned> Nvic::first_due() const {
    if (systick_pending_) {
        return kSysTickPosition;  // the lowest position of all that the model delivers
    }
    for (unsigned word = 0; word < kWords; ++word) {
        const std::uint32_t due = pending_word(word) & enabled_[word];
        if (due != 0) {
            return kFirstPeripheralPosition + word * 32 +
                   static_cast<unsigned>(std::countr_zero(due));
        }
    }
    return std::nullopt;
}

void Nvic::enter(unsigned position) {
    if (position == kSysTickPosition) {
        systick_pending_ = false;
        ++systick_deliveries_;
    } else if (position >= kFirstPeripheralPosition &&
               position - kFirstPeripheralPosition < kInputs) {
        const unsigned input = position - kFirstPeripheralPosition;
        assign(pending_, input, false);
        ++deliveries_[input];
    } else {
        return;
    }
    active_ = position;
    refresh_due();
}

void Nvic::leave() {
    active_.reset();
    refresh_may_deliver();
}

}  // namespace sim
