// ADC registers (offsets from a module's base) and their fields.
#pragma once

#include <cstdint>

#include "hal/regs/field.hpp"

namespace hal::reg {

inline constexpr std::uint32_t ADC_ACTSS = 0x000;  // ASENn, bit n: sequencer n enabled
inline constexpr std::uint32_t ADC_EMUX = 0x014;   // EMn, 4 bits per sequencer: trigger source
inline constexpr std::uint32_t ADC_SSPRI = 0x020;  // SSn, 2 bits in each nibble: priority

// Sequencer n's step registers start at ADC_SS_BASE + n x ADC_SS_STRIDE.
inline constexpr std::uint32_t ADC_SS_BASE = 0x040;
inline constexpr std::uint32_t ADC_SS_STRIDE = 0x020;
inline constexpr std::uint32_t ADC_SSMUX = 0x000;  // MUXn, 4 bits per step: analog input
inline constexpr std::uint32_t ADC_SSCTL = 0x004;  // 4 bits per step: D, END, IE, TS

inline constexpr std::uint32_t ADC_SEQUENCERS = 4;
inline constexpr std::uint32_t ADC_NIBBLE_BITS = 4;
inline constexpr std::uint32_t ADC_SSPRI_MASK = 0x3;

// Steps per sequencer: 8, 4, 4, 1.
constexpr std::uint32_t adc_sequencer_steps(std::uint32_t sequencer) {
    return sequencer == 0 ? 8 : (sequencer == 3 ? 1 : 4);
}

// The 4-bit field of sequencer or step `index` in a register with one nibble per index.
constexpr Field adc_nibble(std::uint32_t index) {
    return Field{ADC_NIBBLE_BITS * index, ADC_NIBBLE_BITS};
}

}  // namespace hal::reg
