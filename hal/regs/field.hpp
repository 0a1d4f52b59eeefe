// A bit field inside a 32-bit register: position and width, with the read and insert operations
// that every read-modify-write in the driver layer needs.
#pragma once

#include <cstdint>

namespace hal::reg {

struct Field {
    unsigned shift;
    unsigned width;

    constexpr std::uint32_t mask() const {
        return (width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u)) << shift;
    }
    // The field's value, moved down to bit 0.
    constexpr std::uint32_t get(std::uint32_t word) const { return (word & mask()) >> shift; }
    // `word` with the field replaced by `value` (bits of `value` beyond the field are dropped).
    constexpr std::uint32_t put(std::uint32_t word, std::uint32_t value) const {
        return (word & ~mask()) | ((value << shift) & mask());
    }
};

static_assert(Field{4, 2}.mask() == 0x30);
static_assert(Field{23, 4}.get(0x07800000) == 0xF);
static_assert(Field{4, 2}.put(0xFFFFFFFF, 1) == 0xFFFFFFDF);

}  // namespace hal::reg
