// Read-modify-write helpers over the register seam: each is one read and one write of a whole word.
#pragma once

#include <cstdint>

#include "hal/platform.hpp"

namespace hal::reg {

inline void modify(std::uint32_t address, std::uint32_t clear_mask, std::uint32_t set_mask) {
    mmio::write32(address, (mmio::read32(address) & ~clear_mask) | set_mask);
}

inline void set_bits(std::uint32_t address, std::uint32_t mask) {
    modify(address, 0, mask);
}

inline void clear_bits(std::uint32_t address, std::uint32_t mask) {
    modify(address, mask, 0);
}

}  // namespace hal::reg
