// The one seam between the driver layer and the hardware: every register access of the firmware
// goes through read32/write32. On the chip they are plain volatile word accesses; on the host they
// call into the simulated board, which routes the address to a peripheral model. Nothing else in
// hal/ or firmware/ knows which build it is in.
#pragma once

#include <cstdint>

namespace mmio {

#if defined(OPTERM_TARGET)

inline std::uint32_t read32(std::uint32_t address) {
    return *reinterpret_cast<volatile std::uint32_t*>(address);
}

inline void write32(std::uint32_t address, std::uint32_t value) {
    *reinterpret_cast<volatile std::uint32_t*>(address) = value;
}

#else

std::uint32_t read32(std::uint32_t address);
void write32(std::uint32_t address, std::uint32_t value);

#endif

}  // namespace mmio
